import errno
import os

import pytest

import tavelind


@pytest.mark.parametrize("error, bases", [
    (tavelind.FaultError, (tavelind.Error,)),
    (tavelind.CountOverflowError, (tavelind.AutomationError, OverflowError)),
    (tavelind.TypeMismatchError, (tavelind.AutomationError, TypeError)),
    (tavelind.WrongThreadError, (tavelind.AutomationError, RuntimeError)),
    (tavelind.UnstorableValueError, (tavelind.AutomationError, ValueError)),
    (tavelind.StoreFileError, (tavelind.StoreError, OSError)),
    (tavelind.StoreFormatError, (tavelind.StoreError, ValueError)),
    (tavelind.UnsavableValueError, (tavelind.StoreError, ValueError)),
])
def test_hierarchy(error, bases):
    assert issubclass(error, tavelind.Error)
    for base in bases:
        assert issubclass(error, base)


# (call, fault code) on an empty store
FAULTS = [
    (lambda s: s.AddNew(1, 1), 1),
    (lambda s: s.Choose(1, 1), 2),
    (lambda s: s.Delete(1, 1), 3),
    (lambda s: s.Delete(1, 0), 4),
    (lambda s: (s.AddNew(), s.Choose(1, 1))[1], 11),
    (lambda s: s.Choose(0, 0, "x"), 10),
    (lambda s: s.Search("a", "", 0, 0, 0, "Sideways"), 13),
    (lambda s: (s.AddNew(), s.Copy(1, 0, 0, 0, "Bad"))[1], 14),
]


@pytest.mark.parametrize("call, code", FAULTS)
class TestFaultModes:
    def test_raise(self, call, code):
        store = tavelind.Store(faults="raise")
        with pytest.raises(tavelind.FaultError) as caught:
            call(store)
        assert caught.value.code == code and store.ErrorCode == code and caught.value.text
        assert store.CurrentTypeIndex == 0

    def test_quiet_records_the_code_and_shows_nothing(self, call, code, capfd):
        store = tavelind.Store(faults="quiet")
        assert not call(store)
        assert store.ErrorCode == code
        assert capfd.readouterr().err == ""

    def test_box_goes_to_standard_error_without_a_presenter(self, call, code, capfd):
        store = tavelind.Store()
        assert not call(store)
        assert store.ErrorCode == code
        assert capfd.readouterr().err.startswith("错误: ")


@pytest.mark.parametrize("setter, code", [
    (lambda o: setattr(o, "CurrentObjectPropertyCount", 0), 5),
    (lambda o: o.SetPropertyValue(1, 1), 6),
    (lambda o: o.GetPropertyValue(1), 7),
    (lambda o: o.SetPropertyName("a", 1), 8),
    (lambda o: o.GetPropertyName(1), 9),
])
def test_object_faults_raise_with_their_code(setter, code):
    store = tavelind.Store(faults="raise")
    store.AddNew()
    store.AddNew(1, 1)
    obj = store.clsObject
    with pytest.raises(tavelind.FaultError) as caught:
        setter(obj)
    assert caught.value.code == code


def test_counts_past_32767_overflow_and_change_nothing():
    store = tavelind.Store()
    kind = store.types.append()
    store.types.append()
    for _ in range(32766):
        kind.append()
    kind.append()
    with pytest.raises(tavelind.CountOverflowError):
        kind.append()
    with pytest.raises(tavelind.CountOverflowError):
        store.copy(0, 0)
    with pytest.raises(tavelind.CountOverflowError):
        store.AddNew(40000, 0)
    assert len(kind) == 32767 and len(store.types) == 2


def test_a_comparison_that_cannot_be_made_is_type_mismatch():
    store = tavelind.Store()
    store.types.append().append({"a": [1]})
    with pytest.raises(tavelind.TypeMismatchError):
        store.search({"a": "x"})


@pytest.mark.parametrize("path, code", [("missing/x.tvs", errno.ENOENT), (".", errno.EISDIR)])
def test_file_errors_are_os_errors_with_errno_and_filename(tmp_path, path, code):
    target = tmp_path / path
    with pytest.raises(tavelind.StoreFileError) as caught:
        tavelind.Store().load(target)
    assert caught.value.errno == code and os.fsdecode(caught.value.filename) == str(target)
    assert caught.value.strerror


@pytest.mark.parametrize("damage", [b"", b"not a store", None])
def test_a_damaged_file_is_a_format_error_and_the_store_is_unchanged(tmp_path, damage):
    source = tavelind.Store()
    source.types.append().append({"a": 1})
    data = source.to_bytes()
    bad = damage if damage is not None else data[:-3] + b"xyz"
    (tmp_path / "bad.tvs").write_bytes(bad)
    target = tavelind.Store()
    target.types.append()
    with pytest.raises(tavelind.StoreFormatError) as caught:
        target.load(tmp_path / "bad.tvs")
    assert caught.value.problem and caught.value.offset >= 0
    assert len(target.types) == 1


def test_json_format_errors_name_the_offset():
    with pytest.raises(tavelind.StoreFormatError) as caught:
        tavelind.Store().from_json('{"format": 5}')
    assert caught.value.offset > 0


@pytest.mark.parametrize("mode", ["box", "raise", "quiet"])
class TestOneFaultMode:
    """The mode is the store's own: its objects report in it, the cursor's included."""

    def test_objects_of_the_store_share_its_mode(self, mode):
        store = tavelind.Store()
        obj = store.types.append().append({"a": 1})
        store.faults = mode
        assert obj.faults == mode and store.current.faults == mode

    def test_setting_it_on_an_object_sets_the_stores(self, mode):
        store = tavelind.Store()
        obj = store.types.append().append({"a": 1})
        other = store.types[0].append()
        obj.faults = mode
        assert store.faults == mode and other.faults == mode

    def test_emptying_an_object_is_no_fault(self, mode, capfd):
        store = tavelind.Store(faults=mode)
        obj = store.types.append().append({"a": 1})
        del obj["a"]
        empty = store.types[0].append({})
        assert len(obj) == 0 and len(empty) == 0
        assert store.ErrorCode == 0 and capfd.readouterr().err == ""
        assert obj.faults == mode


def test_an_object_that_left_the_store_keeps_the_mode_it_had():
    store = tavelind.Store(faults="raise")
    obj = store.types.append().append({"a": 1})
    del store.types[0]
    store.faults = "quiet"
    assert obj.faults == "raise"
    with pytest.raises(tavelind.FaultError) as caught:
        obj.CurrentObjectPropertyCount = 0
    assert caught.value.code == 5


@pytest.mark.parametrize("setter, code, text", [
    (lambda o: setattr(o, "CurrentObjectPropertyCount", 0), 5, "属性参数个数应大于0！"),
    (lambda o: o.GetPropertyName(1), 9, "属性参数个数应大于0或没有指定属性参数个数！"),
])
def test_an_object_of_its_own_takes_a_mode(setter, code, text):
    obj = tavelind.Object()
    assert obj.faults == "box"
    obj.faults = "raise"
    with pytest.raises(tavelind.FaultError) as caught:
        setter(obj)
    assert caught.value.code == code and caught.value.text == text


def test_loaded_objects_report_in_the_stores_mode():
    source = tavelind.Store()
    source.types.append().append({"a": 1})
    target = tavelind.Store(faults="raise")
    target.from_bytes(source.to_bytes())
    obj = target.types[0][0]
    assert obj.faults == "raise"
    with pytest.raises(tavelind.FaultError):
        obj.CurrentObjectPropertyCount = -1
