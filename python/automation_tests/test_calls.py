"""Late-bound calls: members by name, properties and methods, arguments
positional, named, left out and by reference, the default member,
enumeration, dir(), identity, and how failures reach the caller."""

import threading

import pytest

import automation
from automation import AutomationError, ByRef

DISP_E_MEMBERNOTFOUND = 0x80020003
DISP_E_TYPEMISMATCH = 0x80020005
DISP_E_UNKNOWNNAME = 0x80020006
DISP_E_EXCEPTION = 0x80020009
DISP_E_OVERFLOW = 0x8002000A
DISP_E_BADPARAMCOUNT = 0x8002000E
DISP_E_PARAMNOTOPTIONAL = 0x8002000F
RPC_E_WRONG_THREAD = 0x8001010E


def _with_object(store):  # type: ignore[no-untyped-def]
    store.AddNew()
    store.AddNew(1, 1)
    return store.clsObject


def _set_count(obj, count):  # type: ignore[no-untyped-def]
    obj.CurrentObjectPropertyCount = count


# (call, fault code, the box's text), each on a new store.
RAISED_FAULTS = [
    (lambda s: s.AddNew(1, 1), 1, "请先添加对象类别！"),
    (lambda s: s.Choose(1, 1), 2, "没有任何对象类别！"),
    (lambda s: s.Delete(1, 1), 3, "没有可删除的对象！"),
    (lambda s: s.Delete(1, 0), 4, "没有可删除的对象类别！"),
    (lambda s: _set_count(_with_object(s), 0), 5, "属性参数个数应大于0！"),
    (lambda s: _with_object(s).GetPropertyValue(1), 7, "属性参数个数应大于0或没有指定属性参数个数！"),
    (lambda s: s.Choose(0, 0, "x"), 10, "非法的参数，该参数值仅能缺省或为NULL！"),
    (lambda s: (s.AddNew(), s.Choose(1, 1)), 11, "该类别没有任何对象，请先添加对象！"),
    (lambda s: s.Search("a", "", 0, 0, 0, "Sideways"), 13,
     "非法的参数，该参数值仅能缺省或者为Up或Down！"),
    (lambda s: (s.AddNew(), s.Copy(1, 0, 0, 0, "Bad")), 14,
     "非法的参数，该参数值仅能缺省或者为OnlyTypeIndex或OnlyObjectIndex！"),
]


class TestMembers:
    @pytest.mark.parametrize("name", ["TypeCount", "typecount", "TYPECOUNT", "tYpEcOuNt"])
    def test_names_match_without_regard_to_case(self, store, name):
        store.AddNew()
        assert getattr(store, name) == 1

    def test_a_property_is_read_and_a_method_waits_for_its_arguments(self, store):
        assert store.TypeCount == 0
        add_new = store.AddNew
        assert isinstance(add_new, automation.Member)
        assert store.TypeCount == 0  # naming the method called nothing
        assert add_new() is True
        assert store.TypeCount == 1

    def test_a_property_is_written(self, current):
        current.CurrentObjectPropertyCount = 7
        assert current.CurrentObjectPropertyCount == 7

    def test_an_object_property_is_set_by_reference(self, store):
        store.AddNew()
        store.AddNew(1, 1)
        store.AddNew(1, 2)
        second = store.clsObject
        store.Choose(1, 1)
        first = store.clsObject
        assert first != second
        store.clsObject = second
        assert store.clsObject == second
        assert store.clsObject != first

    @pytest.mark.parametrize("name, error", [
        ("TypeCount", "read-only"),
        ("AddNew", "a method"),
    ])
    def test_what_cannot_be_set_is_refused_by_name(self, store, name, error):
        with pytest.raises(AttributeError, match=error):
            setattr(store, name, 3)

    def test_an_unknown_member_is_an_attribute_error(self, store):
        with pytest.raises(AttributeError, match="NoSuchMember"):
            store.NoSuchMember
        assert not hasattr(store, "__array_interface__")

    def test_dir_lists_the_type_librarys_members(self, store, current):
        assert set(dir(store)) >= {
            "ErrorCode", "TypeCount", "CurrentTypeObjectsCount", "CurrentTypeIndex",
            "CurrentObjectIndex", "clsObject", "AddNew", "Choose", "Delete", "Search", "Copy",
            "Move"}
        assert sorted(dir(current)) == sorted([
            "CurrentObjectPropertyCount", "SetPropertyValue", "GetPropertyValue",
            "SetPropertyName", "GetPropertyName", "Properties", "SetPropertyByName",
            "GetPropertyByName", "PropertyIndexOf"])

    def test_an_object_without_type_information_has_no_names_but_answers(self, collection):
        assert dir(collection) == []
        assert collection.count == 3  # a read without arguments: a property
        assert isinstance(collection.Echo, automation.Member)  # needs an argument: a method

    def test_objects_are_equal_when_they_are_the_same_object(self, store):
        store.AddNew()
        store.AddNew(1, 1)
        assert store.clsObject == store.clsObject
        assert hash(store.clsObject) == hash(store.clsObject)
        assert store != automation.Dispatch("Tavelind.clsKestrum")
        assert len({store.clsObject, store.clsObject}) == 1

    def test_repr_names_the_type(self, store):
        assert "_clsKestrum" in repr(store)
        assert "AddNew" in repr(store.AddNew)

    def test_no_object_is_made_from_python(self):
        with pytest.raises(TypeError):
            automation.Object()


class TestArguments:
    @pytest.mark.parametrize("args, kwargs, described", [
        ((1,), {}, "First=1 Second=- Third=-"),
        ((1, 2, 3), {}, "First=1 Second=2 Third=3"),
        ((), {"First": 1}, "First=1 Second=- Third=-"),
        ((), {"third": 3, "first": 1}, "First=1 Second=- Third=3"),
        ((1,), {"Third": 3}, "First=1 Second=- Third=3"),
        ((1, 2), {"Third": 3}, "First=1 Second=2 Third=3"),
        ((1, automation.Missing, 3), {}, "First=1 Second=- Third=3"),
    ])
    def test_positional_named_and_left_out_arguments_reach_their_parameters(
            self, collection, args, kwargs, described):
        assert collection.Describe(*args, **kwargs) == described

    def test_a_required_parameter_left_out_is_reported(self, collection):
        with pytest.raises(AutomationError) as caught:
            collection.Describe(Second=2)
        assert caught.value.hresult == DISP_E_PARAMNOTOPTIONAL

    def test_an_unknown_parameter_name_is_reported_by_name(self, collection):
        with pytest.raises(AutomationError, match="Fourth") as caught:
            collection.Describe(1, Fourth=4)
        assert caught.value.hresult == DISP_E_UNKNOWNNAME

    def test_the_argument_at_fault_is_named_by_its_position(self, collection):
        with pytest.raises(AutomationError) as caught:
            collection.Describe(1, "two")
        assert caught.value.hresult == DISP_E_TYPEMISMATCH
        assert caught.value.arg_index == 1

    def test_store_members_take_named_arguments(self, current):
        current.SetPropertyValue(PropertyIndex=3, PropertyValue="named")
        current.SetPropertyName(PropertyNameValue="colour", PropertyIndex=3)
        assert current.GetPropertyValue(3) == "named"
        assert current.GetPropertyName(PropertyIndex=3) == "colour"

    def test_optional_arguments_of_the_store_may_be_left_out(self, store):
        assert store.AddNew() is True  # both indices left out: a new type
        assert store.AddNew(1, ObjectIndex=1) is True
        assert store.AddNew(TypeIndex=1) is True  # the object index left out: a new type again
        assert (store.TypeCount, store.CurrentTypeIndex) == (2, 1)

    @pytest.mark.parametrize("start, end", [(1, 2), (-4, -8), (0, 0)])
    def test_a_by_reference_argument_gets_what_the_call_left(self, collection, start, end):
        cell = ByRef(start)
        assert collection.Twice(cell) is None
        assert cell.value == end

    def test_a_by_reference_argument_is_read_through_by_the_server(self, collection):
        assert collection.Echo(ByRef("through")) == "through"
        assert collection.KindOf(ByRef(1)) == 0x400C  # VT_BYREF | VT_VARIANT

    def test_a_by_reference_argument_is_kept_when_the_call_fails(self, collection):
        cell = ByRef("not a number")
        with pytest.raises(AutomationError):
            collection.Twice(cell)
        assert cell.value == "not a number"

    def test_integers_out_of_the_parameters_range_are_reported(self, store):
        with pytest.raises(AutomationError) as caught:
            store.AddNew(40000)
        assert caught.value.hresult == DISP_E_OVERFLOW
        assert caught.value.arg_index == 0


class TestDefaultMemberAndEnumeration:
    def test_the_default_member_is_called_indexed_and_assigned(self, collection):
        assert collection(1) == 20
        assert collection[2] == 30
        collection[0] = 5
        assert collection.Item(0) == 5
        assert collection.Item[0] == 5

    def test_a_collection_is_iterated_through_its_enumerator(self, collection):
        assert list(collection) == [10, 20, 30]
        collection[1] = 7
        assert [x for x in collection] == [10, 7, 30]
        iterator = iter(collection)
        assert next(iterator) == 10
        assert list(iterator) == [7, 30]
        assert list(iterator) == []

    def test_the_stores_collections_are_walked_while_the_loop_deletes(self, store):
        store.AddNew()
        for o in range(1, 4):
            store.AddNew(1, o)
            item = store.clsObject
            item.SetPropertyByName("n", o)
            item.SetPropertyByName("label", f"object {o}")
        seen = []
        for each in store.Types(1):
            seen.append([p for p in each.Properties])
            store.Delete(1, 1)  # the loop goes on over what it began with
        assert seen == [[1, "object 1"], [2, "object 2"], [3, "object 3"]]
        assert store.Types.Count == 1 and store.Types(1).Count == 0
        assert store.ErrorCode == 0

    # Deletions at each level of a nested walk; the walk still sees every
    # type, object and value it began with, once each, in order.
    @pytest.mark.parametrize("outer, middle, inner", [
        (None, None, None),
        ("first type", None, None),
        (None, "first object", None),
        (None, None, "first object"),
        ("last type", None, None),
        (None, "this object", None),
        (None, None, "this object"),
        ("last type", "this object", "this object"),
        ("first type", None, "this object"),
        (None, None, "every type"),
    ])
    def test_nested_walks_see_each_item_once_while_the_loops_delete(self, store, outer, middle,
                                                                   inner):
        def delete(what, obj=None):  # type: ignore[no-untyped-def]
            if what == "first type" and store.TypeCount:
                store.Delete(1, 0)
            elif what == "last type" and store.TypeCount:
                store.Delete(store.TypeCount, 0)
            elif what == "this object" and store.TypeIndexOf(obj):
                store.Delete(store.TypeIndexOf(obj), store.ObjectIndexOf(obj))
            elif what == "first object" and store.TypeCount and store.Types(1).Count:
                store.Delete(1, 1)
            elif what == "every type":
                while store.TypeCount:
                    store.Delete(1, 0)

        expected = []
        for t in range(1, 4):
            store.AddNew()
            for o in range(1, 4):
                store.AddNew(t, o)
                item = store.clsObject
                for p in range(1, t + 1):
                    item.SetPropertyByName(f"p{p}", f"{t}.{o}.{p}")
                    expected.append(f"{t}.{o}.{p}")
        seen = []
        for kind in store.Types:
            delete(outer)
            for obj in kind:
                delete(middle, obj)
                for value in obj.Properties:
                    delete(inner, obj)
                    seen.append(value)
        assert seen == expected
        assert store.ErrorCode == 0
        left = sum(store.Types(t).Count for t in range(1, store.TypeCount + 1))
        assert (left < 9) == ((outer, middle, inner) != (None, None, None))

    def test_an_object_that_is_no_collection_is_not_iterable(self, store):
        with pytest.raises(TypeError, match="_NewEnum"):
            iter(store)


class TestFailures:
    def test_an_exception_of_the_object_brings_its_description_source_and_code(self, collection):
        with pytest.raises(AutomationError) as caught:
            collection.Fail()
        error = caught.value
        assert error.hresult == DISP_E_EXCEPTION
        assert error.code == 0x800A03E9
        assert error.description == "the collection refused: über \U0001F600"
        assert error.source == "AutomationTest.Collection"
        assert "the collection refused" in str(error) and "0x800A03E9" in str(error)

    def test_an_exception_filled_in_later_is_filled_in(self, collection):
        with pytest.raises(AutomationError) as caught:
            collection.FailLater()
        assert (caught.value.description, caught.value.code) == ("filled in when asked", 0x800A03EA)

    def test_a_store_fault_raised_through_invoke_has_its_code(self, current):
        with pytest.raises(AutomationError) as caught:
            current.CurrentObjectPropertyCount = 40000
        assert caught.value.hresult in (DISP_E_OVERFLOW, DISP_E_EXCEPTION)

    @pytest.mark.parametrize("call, code, text", RAISED_FAULTS)
    def test_a_raised_fault_brings_its_code_and_box_text(self, store, call, code, text):
        store.FaultMode = 1
        with pytest.raises(AutomationError) as caught:
            call(store)
        error = caught.value
        assert error.hresult == DISP_E_EXCEPTION
        assert (error.code, error.description) == (0x80040200 + code, text)
        assert store.ErrorCode == (code if code < 5 or code > 9 else 0)
        assert store.FaultMode == 1

    @pytest.mark.parametrize("call, code, text", RAISED_FAULTS)
    def test_a_quiet_fault_only_records_its_code(self, store, call, code, text, capfd):
        store.FaultMode = 2
        call(store)
        assert store.ErrorCode == (code if code < 5 or code > 9 else 0)
        assert capfd.readouterr().err == ""

    @pytest.mark.parametrize("mode", [-1, 3])
    def test_a_fault_mode_out_of_range_is_refused(self, store, mode):
        with pytest.raises(AutomationError):
            store.FaultMode = mode
        assert store.FaultMode == 0

    @pytest.mark.parametrize("name, hresult", [
        ("No.Such.Class", 0x800401F3),
        ("{00000000-0000-0000-0000-00000000ABCD}", 0x80040154),
        ("{not a class id}", 0x800401F3),
        ("", 0x800401F3),
    ])
    def test_a_class_that_cannot_be_created_is_reported(self, name, hresult):
        with pytest.raises(AutomationError) as caught:
            automation.Dispatch(name)
        assert caught.value.hresult == hresult
        assert name in caught.value.description

    def test_a_class_is_created_by_its_class_identifier_too(self):
        store = automation.Dispatch("{9FFE00F0-3C40-4A34-8642-1641B7DD1DF1}")
        assert store.TypeCount == 0

    def test_a_wrong_number_of_arguments_is_reported(self, collection):
        with pytest.raises(AutomationError) as caught:
            collection.Echo(1, 2)
        assert caught.value.hresult == DISP_E_BADPARAMCOUNT


class TestThreads:
    def run_elsewhere(self, work):
        outcome = {}

        def body():
            try:
                outcome["value"] = work()
            except BaseException as error:  # handed to the test's thread
                outcome["error"] = error
        thread = threading.Thread(target=body)
        thread.start()
        thread.join()
        return outcome

    @pytest.mark.parametrize("call", [
        pytest.param(lambda s: s.TypeCount, id="property-get"),
        pytest.param(lambda s: s.AddNew(), id="method"),
        pytest.param(lambda s: setattr(s, "clsObject", None), id="property-put"),
    ])
    def test_an_object_refuses_calls_from_another_thread(self, store, call):
        outcome = self.run_elsewhere(lambda: call(store))
        assert isinstance(outcome.get("error"), AutomationError), outcome
        assert outcome["error"].hresult == RPC_E_WRONG_THREAD
        assert store.TypeCount == 0  # and changed nothing

    def test_an_object_made_on_another_thread_belongs_to_it(self):
        outcome = self.run_elsewhere(lambda: automation.Dispatch("Tavelind.clsKestrum"))
        made = outcome["value"]
        with pytest.raises(AutomationError) as caught:
            made.TypeCount
        assert caught.value.hresult == RPC_E_WRONG_THREAD
        del made  # released from this thread: counting references works from any


class TestReferences:
    def test_every_reference_a_call_hands_out_is_released(self, no_objects_left):
        collection = automation.Dispatch("AutomationTest.Collection")
        children = [collection.Child for _ in range(3)]
        assert collection.Echo(children[0]) == children[0]
        assert list(collection) == [10, 20, 30]
        partial = iter(collection)
        next(partial)
        kinds = collection.Kinds()
        with pytest.raises(AutomationError):
            collection.Fail()
        cell = ByRef(children[1])
        collection.Echo(cell)
        del collection, children, partial, kinds, cell

    def test_store_objects_are_all_released(self, no_objects_left):
        store = automation.Dispatch("Tavelind.clsKestrum")
        store.AddNew()
        store.AddNew(1, 1)
        obj = store.clsObject
        obj.CurrentObjectPropertyCount = 2
        obj.SetPropertyValue(obj, 1)  # the object stored in itself: a cycle the store breaks
        obj.SetPropertyValue([store, [obj]], 2)
        assert obj.GetPropertyValue(1) == obj
        store.clsObject = obj
        with pytest.raises(AutomationError):
            store.AddNew(40000)
        obj.SetPropertyValue(None, 1)
        obj.SetPropertyValue(None, 2)
        del store, obj
