' Drives Tavelind late-bound, as a script client does: CreateObject by
' program identifier, arguments left out at the front, in the middle and at
' the end, Null and Empty as PointToNothing, every operation, Set of
' clsObject, array values, and every fault with its box (from the log that
' box_dismisser.exe writes) and ErrorCode. Ends with "N passed, M failed".
'
'   cscript //nologo acceptance.vbs BOXLOG
Option Explicit

Dim passed, failed, boxLog, boxSeen
passed = 0
failed = 0
boxSeen = 0
boxLog = WScript.Arguments(0)

Sub Check(ok, what)
  If ok Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAILED: " & what
  End If
End Sub

' The faults' box texts, by the names that box_dismisser.exe gives them
' after comparing the texts exactly.
Const kAddTypeFirst = "AddTypeFirst"
Const kNoTypes = "NoTypes"
Const kNoObjectToDelete = "NoObjectToDelete"
Const kNoTypeToDelete = "NoTypeToDelete"
Const kBadPointToNothing = "BadPointToNothing"
Const kTypeIsEmpty = "TypeIsEmpty"
Const kBadDirection = "BadDirection"
Const kBadOption = "BadOption"
Const kCountNotPositive = "CountNotPositive"
Const kNoProperties = "NoProperties"

' The boxes shown since the last look, joined by "|"; "" when none.
Function NewBoxes()
  Dim fso, f, all, lines, i, out
  NewBoxes = ""
  Set fso = CreateObject("Scripting.FileSystemObject")
  If Not fso.FileExists(boxLog) Then Exit Function
  Set f = fso.OpenTextFile(boxLog, 1, False, -1)
  all = ""
  If Not f.AtEndOfStream Then all = f.ReadAll
  f.Close
  If all = "" Then Exit Function
  lines = Split(all, vbCrLf)
  out = ""
  For i = boxSeen To UBound(lines) - 1
    If out <> "" Then out = out & "|"
    out = out & lines(i)
  Next
  boxSeen = UBound(lines)
  NewBoxes = out
End Function

' Checks that exactly the box `expected` ("" for none) was shown since the
' last check.
Sub Boxes(expected, what)
  Dim seen
  seen = NewBoxes()
  Check seen = expected, what & ": boxes shown were [" & seen & "]"
End Sub

' The cursor and the count of types, in one line.
Function Cursor(s)
  Cursor = s.TypeCount & " " & s.CurrentTypeIndex & " " & s.CurrentObjectIndex & " " & _
           s.CurrentTypeObjectsCount
End Function

Dim s, o, o2, keep, r, e

' A fresh store.
Set s = CreateObject("Tavelind.clsKestrum")
Check Cursor(s) = "0 0 0 0", "fresh store: cursor " & Cursor(s)
Check s.ErrorCode = 0, "fresh store: ErrorCode"
Check VarType(s.ErrorCode) = vbByte, "ErrorCode is a Byte"
Check VarType(s.TypeCount) = vbInteger, "TypeCount is an Integer"
Check s.clsObject.CurrentObjectPropertyCount = 0, "fresh store: detached object"

' Faults of an empty store, each with its box and code.
r = s.AddNew(, 1)
Check r = False, "AddNew(, 1) without types"
Boxes kAddTypeFirst, "AddNew(, 1) without types"
Check s.ErrorCode = 1, "code 1"
r = s.Choose()
Check r = False, "Choose() without types"
Boxes kNoTypes, "Choose() without types"
Check s.ErrorCode = 2, "code 2"
r = s.Delete(, 1)
Check r = False, "Delete(, 1) without types"
Boxes kNoObjectToDelete, "Delete(, 1) without types"
Check s.ErrorCode = 3, "code 3, not 4"
r = s.Delete()
Check r = False, "Delete() without types"
Boxes kNoTypeToDelete, "Delete() without types"
Check s.ErrorCode = 4, "code 4"
r = s.Copy(, , , , "OnlyObjectIndex")
Check r = False, "Copy without types"
Boxes kNoTypes, "Copy without types"
r = s.Move()
Check r = False, "Move() without types"
Boxes kNoTypes, "Move() without types"
Check s.ErrorCode = 2, "code 2 again"
r = s.Search(Empty, , , , , "up")
Check r = 0, "Search with a bad Direction on an empty store"
Boxes kBadDirection, "Search with a bad Direction"
Check s.ErrorCode = 13, "code 13"
r = s.Search(Empty)
Check r = 0 And Cursor(s) = "0 0 0 0", "Search on an empty store misses"
Boxes "", "Search on an empty store"
Check s.ErrorCode = 13, "a success leaves the code"

' Types: every argument left out, the last left out, and positions out of range.
Check s.AddNew() = True, "AddNew() adds a type"
Check Cursor(s) = "1 1 0 0", "after AddNew(): " & Cursor(s)
Check s.AddNew = True, "AddNew without parentheses"
Check s.AddNew(7) = True, "AddNew(7) appends a type"
Check Cursor(s) = "3 3 0 0", "after AddNew(7): " & Cursor(s)
Check s.AddNew(1) = True, "AddNew(1) inserts a first type"
Check Cursor(s) = "4 1 0 0", "after AddNew(1): " & Cursor(s)
Boxes "", "adding types"

' Objects: type left out at the front, object out of range, numbers of other kinds.
Check s.AddNew(, 1) = True, "AddNew(, 1) adds to the last type"
Check Cursor(s) = "4 4 1 1", "after AddNew(, 1): " & Cursor(s)
Check s.AddNew(2, 9) = True, "AddNew(2, 9)"
Check s.AddNew(2, -5) = True, "AddNew(2, -5)"
Check s.AddNew(2.0, CLng(1)) = True, "AddNew with a Double and a Long"
Check Cursor(s) = "4 2 1 3", "after three objects in type 2: " & Cursor(s)
Boxes "", "adding objects"

' The current object, filled through clsObject; index left out at the end.
Set o = s.clsObject
o.CurrentObjectPropertyCount = 3
o.SetPropertyName "Name", 1
o.SetPropertyValue "Kestrum", 1
o.SetPropertyName "Size"
o.SetPropertyValue 42
Check o.CurrentObjectPropertyCount = 3, "property count"
Check o.GetPropertyName() = "Size", "GetPropertyName() reads the last"
Check o.GetPropertyValue(7) = 42, "GetPropertyValue(7) reads the last"
Check VarType(o.GetPropertyValue(-1)) = vbInteger, "a value keeps its kind"
Check o.GetPropertyName(1) = "Name" And o.GetPropertyValue(1) = "Kestrum", "property 1"
Check IsEmpty(o.GetPropertyValue(2)) And o.GetPropertyName(2) = "", "property 2 never set"
Boxes "", "filling an object"

' Choose: the middle argument left out, the last left out, Null and Empty.
Check s.Choose(2, , Null) = True, "Choose(2, , Null)"
Check Cursor(s) = "4 0 0 0", "Null resets the cursor: " & Cursor(s)
Boxes "", "Choose with Null shows nothing"
Check s.clsObject.CurrentObjectPropertyCount = 0, "a new detached object"
Check s.Choose(2) = True, "Choose(2) picks the last object"
Check Cursor(s) = "4 2 3 3", "after Choose(2): " & Cursor(s)
Check s.Choose(2, 1) = True, "Choose(2, 1)"
Check s.clsObject Is o, "Choose returns the object that was filled"
Check s.clsObject.GetPropertyValue(1) = "Kestrum", "the filled object's value"
r = s.Choose(, , Empty)
Check r = False, "Choose(, , Empty)"
Boxes kBadPointToNothing, "Empty is not left out"
Check s.ErrorCode = 10 And Cursor(s) = "4 0 0 0", "code 10 and a reset cursor"
r = s.Choose(1, 1, "x")
Check r = False, "Choose with a string PointToNothing"
Boxes kBadPointToNothing, "a string PointToNothing"
r = s.Choose(3, 1)
Check r = False, "Choose of an empty type"
Boxes kTypeIsEmpty, "Choose of an empty type"
Check s.ErrorCode = 11 And Cursor(s) = "4 0 0 0", "code 11"
Check s.Choose(, 0) = True, "Choose(, 0): last object of the last type"
Check Cursor(s) = "4 4 1 1", "after Choose(, 0): " & Cursor(s)

' Search: by value, by name and value, upward, a start in the middle.
Check s.Search("Kestrum") = 1, "Search by value"
Check Cursor(s) = "4 2 1 3" And s.clsObject Is o, "Search sets the cursor on the hit"
Check s.Search(42, "Size", , , , "Up") = 3, "Search by name upward"
Check s.Search(42, "size") = 0, "names are compared exactly"
Check Cursor(s) = "4 0 0 0", "a miss resets the cursor"
Check s.Search(42, , , , 3) = 3, "Search from property 3"
Check s.Search("Kestrum", , , , 2) = 0, "properties below the start are not seen"
Check s.Search(42, , 1, , , "Down") = 3, "Direction Down"
Check s.Search(CDbl(42)) = 3, "a Double matches an Integer"
Check s.Search("42") = 0, "a string never matches a number"
Check s.Search("Kestrum", "Name", , , , , 42, "Size") <> 0, "two criteria met"
Check s.Search("Kestrum", "Name", , , , , 43, "Size") = 0, "two criteria, one not met"
Boxes "", "searches"

' Set clsObject to an object the caller created.
Set o2 = CreateObject("Tavelind.clsObject")
Set s.clsObject = o2
Check s.clsObject Is o2, "Set s.clsObject = o"
Check s.TypeCount = 4, "setting clsObject changes no type"
r = o2.GetPropertyName(1)
Check r = "", "a new object has no properties"
Boxes kNoProperties, "GetPropertyName on a new object"
Check IsNull(o2.GetPropertyValue()), "GetPropertyValue on a new object"
Boxes kNoProperties, "GetPropertyValue on a new object"
o2.CurrentObjectPropertyCount = -2
Boxes kCountNotPositive, "a count below 1"
Check o2.CurrentObjectPropertyCount = -2, "the count reads back as written"
Check s.ErrorCode = 11, "an object's fault records no code"

' Copy: a type with every argument left out; an object; a bad option.
Check s.Copy(2) = True, "Copy(2) duplicates type 2 at the end"
Check Cursor(s) = "5 2 3 3", "after Copy(2): " & Cursor(s)
Boxes kCountNotPositive & "|" & kCountNotPositive, "copying the two objects without properties"
Check s.Choose(5, 1) = True, "the copy's first object"
Check s.clsObject.GetPropertyValue(1) = "Kestrum" And Not (s.clsObject Is o), "a copy, not the same object"
s.clsObject.SetPropertyValue "changed", 1
Check o.GetPropertyValue(1) = "Kestrum", "changing the copy leaves the source"
Check s.Copy(2, 1, , 1, "OnlyObjectIndex") = True, "Copy of an object before its source"
Check Cursor(s) = "5 2 2 4" And s.clsObject Is o, "the source moved up and stays current: " & Cursor(s)
r = s.Copy(, , , , "onlyObjectIndex")
Check r = False, "Copy with a bad option"
Boxes kBadOption, "Copy with a bad option"
Check s.ErrorCode = 14, "code 14"
r = s.Copy(3, , , , "OnlyObjectIndex")
Check r = False, "Copy of an object of an empty type"
Boxes kTypeIsEmpty, "Copy of an object of an empty type"

' Move: an object within its type; a type; a bad option.
Check s.Move(2, 2, , 4, "OnlyObjectIndex") = True, "Move of object 2 to 4"
Check Cursor(s) = "5 2 4 4" And s.clsObject Is o, "the moved object: " & Cursor(s)
Check s.Move(2) = True, "Move(2): type 2 to the end"
Check Cursor(s) = "5 5 4 4", "after Move(2): " & Cursor(s)
Check s.Choose(5, 4) = True And s.clsObject Is o, "the moved type holds the same objects"
r = s.Move(, , , , " OnlyTypeIndex")
Check r = False, "Move with a bad option"
Boxes kBadOption, "Move with a bad option"

' Delete: an object by a position out of range, a type, the last type.
Check s.Choose(5, 4) = True, "Choose(5, 4) after the failed move"
Set keep = s.clsObject
Check keep Is o, "the object to delete"
Check s.Delete(5, 9) = True, "Delete(5, 9) removes the last object"
Check Cursor(s) = "5 0 0 0", "Delete resets the cursor: " & Cursor(s)
Check keep.GetPropertyName(1) = "Name", "a kept reference outlives the deletion"
Check s.Delete(1) = True, "Delete(1) removes type 1"
Check s.Delete() = True And s.TypeCount = 3, "Delete() removes the last type"
Check s.Choose(3, 1) = True And s.clsObject.GetPropertyValue(1) = "changed", "the copied type is last"
r = s.Delete(1, 1)
Check r = False, "Delete of an object of an empty type"
Boxes kNoObjectToDelete, "Delete of an object of an empty type"
Boxes "", "no further boxes"

' A position past 16 bits is the platform's overflow error, without a box.
On Error Resume Next
r = s.Choose(40000)
e = Err.Number
On Error GoTo 0
Check e <> 0, "Choose(40000) fails"
Boxes "", "the overflow shows no box"

' Arrays: Array() and Split() values stored and read back as copies,
' copied with their object, refused as PointToNothing, uncomparable in Search.
Dim a, arr, words, back, copied
Set a = CreateObject("Tavelind.clsKestrum")
Check a.Search(Array(1)) = 0, "Search with an array in an empty store misses"
Boxes "", "an array searched in an empty store"
Check a.AddNew() = True And a.AddNew(1, 1) = True, "a store for arrays"
Set o = a.clsObject
o.CurrentObjectPropertyCount = 3
arr = Array(1, "two", 3.5)
o.SetPropertyValue arr, 1
words = Split("alpha,beta,gamma,delta", ",")
o.SetPropertyValue words, 2
o.SetPropertyValue Array(), 3
arr(1) = "changed"
back = o.GetPropertyValue(1)
Check IsArray(back) And VarType(back) = vbArray + vbVariant, "an Array() value reads back: " & VarType(back)
Check LBound(back) = 0 And UBound(back) = 2, "its bounds"
Check back(0) = 1 And back(1) = "two" And back(2) = 3.5, "its elements as stored, not as changed since"
back(0) = "scribbled"
back = o.GetPropertyValue(2)
Check IsArray(back) And UBound(back) = 3, "a Split() value reads back"
Check back(0) = "alpha" And back(3) = "delta", "its elements"
back = o.GetPropertyValue(1)
Check back(0) = 1, "what was read is a copy"
back = o.GetPropertyValue(3)
Check IsArray(back) And UBound(back) = -1, "Array() reads back empty"
Check a.Copy(1, 1, , , "OnlyObjectIndex") = True, "Copy of an object holding arrays"
Check a.Choose(1, 2) = True, "the copy"
Set o2 = a.clsObject
o.SetPropertyValue "replaced", 2
copied = o2.GetPropertyValue(2)
Check IsArray(copied) And copied(1) = "beta", "the copy keeps its own array"
Boxes "", "storing and copying arrays"
r = a.Choose(1, 1, Array(1))
Check r = False, "Choose with an array as PointToNothing"
Boxes kBadPointToNothing, "an array as PointToNothing"
Check a.ErrorCode = 10 And Cursor(a) = "1 0 0 0", "code 10 and a reset cursor"
Check a.Choose(1, 1) = True, "Choose(1, 1) again"
Check a.Search(Array(1), , , , 9) = 0, "an array compared with nothing misses"
Check a.Choose(1, 1) = True, "Choose(1, 1) once more"
On Error Resume Next
r = a.Search(Array(1))
e = Err.Number
On Error GoTo 0
Check e = 13, "an array compared is the type mismatch: " & e
Check a.ErrorCode = 10 And Cursor(a) = "1 0 0 0", "the cursor reset and ErrorCode kept"
Check a.Choose(1, 1) = True, "Choose(1, 1) for a search by reference"
On Error Resume Next
r = a.Search(words)
e = Err.Number
On Error GoTo 0
Check e = 13, "an array variable, passed by reference: " & e
Check Cursor(a) = "1 0 0 0", "the cursor reset"
Boxes "", "searches with arrays"

' Two stores are independent.
Dim s2
Set s2 = CreateObject("Tavelind.clsKestrum")
Check s2.TypeCount = 0 And s2.ErrorCode = 0, "a second store starts empty"

WScript.Echo passed & " passed, " & failed & " failed"
