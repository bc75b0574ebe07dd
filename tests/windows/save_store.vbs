' The first half of a save and load across two processes: builds a store
' with one value of each kind a script can make and a reference between two
' of its objects, saves it, and checks what saving refuses and how.
' Ends with "N passed, M failed".
'
'   cscript //nologo save_store.vbs FILE FOLDER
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

Dim file, folder, s, o, first, t, j
file = WScript.Arguments(0)
folder = WScript.Arguments(1)

Set s = CreateObject("Tavelind.clsKestrum")
s.AddNew
s.AddNew , 1
Set first = s.clsObject
first.CurrentObjectPropertyCount = 2
first.SetPropertyName "name", 1
first.SetPropertyValue "first", 1
first.SetPropertyName "size", 2
first.SetPropertyValue CInt(-7), 2

s.AddNew 1, 2
Set o = s.clsObject
o.CurrentObjectPropertyCount = 10
o.SetPropertyValue "text", 1
o.SetPropertyValue CLng(100000), 2
o.SetPropertyValue CDbl(3.25), 3
o.SetPropertyValue True, 4
o.SetPropertyValue Null, 5
o.SetPropertyValue Empty, 6
o.SetPropertyValue CDate("2026-12-22 06:50:00"), 7
o.SetPropertyValue CCur("12.3456"), 8
o.SetPropertyValue CByte(200), 9
o.SetPropertyValue first, 10
o.SetPropertyName "link", 10
s.AddNew
s.Choose 1, 2

On Error Resume Next
s.Save file
n = Err.Number : d = Err.Description : Err.Clear
Check n = 0, "Save: " & Hex(n) & " " & d

' A folder that does not exist: the path is not found, and the description names the file.
s.Save folder & "\missing\store.tvs"
n = Err.Number : d = Err.Description : Err.Clear
Check n = &H80030003, "Save into a missing folder: " & Hex(n)
Check InStr(d, "store.tvs") > 0, "the description names the file: " & d

' A NUL would cut the name short: the save is refused and writes nothing.
s.Save folder & "\cut.tvs" & Chr(0) & ".png"
n = Err.Number : Err.Clear
Check n <> 0, "Save under a name holding a NUL: " & Hex(n)
Check Not CreateObject("Scripting.FileSystemObject").FileExists(folder & "\cut.tvs"), _
  "nothing written under the name before the NUL"

' The store itself cannot be saved as a value: a type mismatch (0x800A000D,
' which the script host reports as its own error 13), nothing written.
o.SetPropertyValue s, 6
s.Save folder & "\never.tvs"
n = Err.Number : Err.Clear
Check n = 13, "Save of the store as a value: " & Hex(n)
j = s.ExportJson
n = Err.Number : Err.Clear
Check n = 13, "ExportJson of the store as a value: " & Hex(n)
Check Not CreateObject("Scripting.FileSystemObject").FileExists(folder & "\never.tvs"), _
  "nothing written"
o.SetPropertyValue Empty, 6

' JSON within the process.
j = s.ExportJson
n = Err.Number : Err.Clear
Check n = 0, "ExportJson: " & Hex(n)
Set t = CreateObject("Tavelind.clsKestrum")
t.ImportJson j
n = Err.Number : Err.Clear
Check n = 0, "ImportJson: " & Hex(n)
Check t.TypeCount = 2, "imported types: " & t.TypeCount
Check t.CurrentTypeIndex = 1 And t.CurrentObjectIndex = 2, "imported cursor"
Check t.ExportJson = j, "the imported store exports the same text"
t.ImportJson "no JSON"
n = Err.Number : Err.Clear
Check n = &H80070570, "ImportJson of no JSON: " & Hex(n)
Check t.TypeCount = 2, "a failed import changes nothing"
On Error GoTo 0

WScript.Echo passed & " passed, " & failed & " failed"
