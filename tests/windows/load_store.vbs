' The second half of a save and load across two processes: loads the file
' that save_store.vbs wrote into a new store and checks every value, its
' kind, the reference between objects and the cursor; then what loading
' refuses. Ends with "N passed, M failed".
'
'   cscript //nologo load_store.vbs FILE FOLDER
Option Explicit

Dim passed, failed
passed = 0
failed = 0

' The error of the statement before, read at once: a call may clear it.
Dim n, d
Sub Check(ok, what)
  If ok Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAILED: " & what
  End If
End Sub

Dim file, folder, s, o, first, link, fso, f, i
file = WScript.Arguments(0)
folder = WScript.Arguments(1)

Set s = CreateObject("Tavelind.clsKestrum")
s.AddNew
s.Load file
Check s.TypeCount = 2, "types: " & s.TypeCount
Check s.CurrentTypeIndex = 1 And s.CurrentObjectIndex = 2, "the cursor"
Check s.CurrentTypeObjectsCount = 2, "objects of the current type"

Set o = s.clsObject
Check o.CurrentObjectPropertyCount = 10, "properties: " & o.CurrentObjectPropertyCount
Dim kinds, values
kinds = Array(vbString, vbLong, vbDouble, vbBoolean, vbNull, vbEmpty, vbDate, vbCurrency, vbByte)
values = Array("text", CLng(100000), CDbl(3.25), True, Null, Empty, _
               CDate("2026-12-22 06:50:00"), CCur("12.3456"), CByte(200))
For i = 0 To 8
  Check VarType(o.GetPropertyValue(i + 1)) = kinds(i), _
    "kind of property " & (i + 1) & ": " & VarType(o.GetPropertyValue(i + 1))
  If kinds(i) <> vbNull And kinds(i) <> vbEmpty Then
    Check o.GetPropertyValue(i + 1) = values(i), "value of property " & (i + 1)
  End If
Next
Check o.GetPropertyName(10) = "link", "a name"

' The reference names the loaded first object.
Set link = o.GetPropertyValue(10)
s.Choose 1, 1
Set first = s.clsObject
Check link Is first, "the reference is the loaded object"
Check first.GetPropertyValue(1) = "first", "the first object's text"
Check VarType(first.GetPropertyValue(2)) = vbInteger And first.GetPropertyValue(2) = -7, _
  "the first object's Integer"

' A damaged file and a missing one: the store stays as it is.
Set fso = CreateObject("Scripting.FileSystemObject")
Set f = fso.CreateTextFile(folder & "\damaged.tvs", True)
f.Write "not a store"
f.Close
On Error Resume Next
s.Load folder & "\damaged.tvs"
n = Err.Number : d = Err.Description : Err.Clear
Check n = &H80070570, "Load of a damaged file: " & Hex(n)
Check Len(d) > 0, "a description of the damage"
s.Load folder & "\none.tvs"
n = Err.Number : d = Err.Description : Err.Clear
Check n = &H80030002, "Load of a missing file: " & Hex(n)
Check InStr(d, "none.tvs") > 0, "the description names the file: " & d
On Error GoTo 0
Check s.TypeCount = 2, "failed loads change nothing"

WScript.Echo passed & " passed, " & failed & " failed"
