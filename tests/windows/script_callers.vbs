' What script callers use: walking the store with For Each while deleting
' inside the loops, the names and positions of what is walked, and every
' fault raised in fault mode 1 with its number and its box's text. No box
' may show: nothing dismisses one here.
' Ends with "N passed, M failed".
'
'   cscript //nologo script_callers.vbs
Option Explicit

Dim passed, failed
passed = 0
failed = 0

Sub Check(ok, what)
  If ok Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAILED: " & what
  End If
End Sub

' A text against a pattern of \uXXXX escapes, whole: the script host reads
' this file in the ANSI code page.
Function Matches(text, pattern)
  Dim re
  Set re = New RegExp
  re.Pattern = "^" & pattern & "$"
  Matches = re.Test(text)
End Function

Dim s, t, o, p, k, nt, no, np, total_objects, total_properties, gone, x, n, d, e

' Three types of three objects, each of three properties "a", "b", "c"
' holding type * 100 + object * 10 + position.
Set s = CreateObject("Tavelind.clsKestrum")
For nt = 1 To 3
  s.AddNew
  For no = 1 To 3
    s.AddNew nt, no
    Set o = s.clsObject
    o.CurrentObjectPropertyCount = 3
    o.SetPropertyName "a", 1
    o.SetPropertyName "b", 2
    o.SetPropertyName "c", 3
    For np = 1 To 3
      o.SetPropertyValue nt * 100 + no * 10 + np, np
    Next
  Next
Next

' Each walk goes over the list as it was when it started: the deletions
' inside it change the store, not the walk.
nt = 0
total_objects = 0
total_properties = 0
gone = 0
For Each t In s.Types
  nt = nt + 1
  no = 0
  For Each o In t
    no = no + 1
    total_objects = total_objects + 1
    np = 0
    For Each p In o.Properties
      np = np + 1
      total_properties = total_properties + 1
      Check p = nt * 100 + no * 10 + np, "type " & nt & " object " & no & " value " & np & ": " & p
      ' Shrinking the object mid-walk leaves the walk's values as they were.
      If np = 1 Then o.CurrentObjectPropertyCount = 1
    Next
    Check np = 3, "type " & nt & " object " & no & ": " & np & " values walked"
    If no = 1 Then
      ' The last object of this type, not yet walked, deleted: it is still
      ' walked, and stands nowhere.
      s.Delete s.TypeIndexOf(o), 3
      ' The one in hand deleted.
      Check s.Delete(s.TypeIndexOf(o), s.ObjectIndexOf(o)), "deleting the object in hand"
    End If
    If no = 3 Then
      If s.TypeIndexOf(o) = 0 And s.ObjectIndexOf(o) = 0 Then gone = gone + 1
    End If
  Next
  Check no = 3, "type " & nt & ": " & no & " objects walked"
  ' The type being walked deleted, once its walk is done.
  If nt = 1 Then Check s.Delete(1, 0), "deleting the type walked"
Next
Check nt = 3, nt & " types walked"
Check total_objects = 9, total_objects & " objects walked"
Check total_properties = 27, total_properties & " values walked"
Check gone = 3, gone & " deleted objects walked"
Check s.TypeCount = 2, "types left: " & s.TypeCount
k = 0
For Each t In s.Types
  Check t.Count = 1, "objects left in a type: " & t.Count
  For Each o In t
    Check o.CurrentObjectPropertyCount = 1, "an object left with " & o.CurrentObjectPropertyCount
    Check o.GetPropertyByName("a") = Empty, "its value rebuilt"
    k = k + 1
  Next
Next
Check k = 2, k & " objects left"
Check s.ErrorCode = 0, "ErrorCode after the walks: " & s.ErrorCode

' Fault mode 1: each fault fails its call with 0x80040200 + its code, the
' box's text as the description, and ErrorCode set for the store's own.
Sub Raised(number, description, code, pattern, what)
  Check number = &H80040200 + code, what & ": Err.Number " & Hex(number)
  Check Matches(description, pattern), what & ": the description"
  If code < 5 Or code > 9 Then Check e.ErrorCode = code, what & ": ErrorCode " & e.ErrorCode
End Sub

Set e = CreateObject("Tavelind.clsKestrum")
e.FaultMode = 1
Check e.FaultMode = 1, "the fault mode set"
On Error Resume Next
Err.Clear
e.AddNew 1, 1
n = Err.Number: d = Err.Description
Raised n, d, 1, "\u8bf7\u5148\u6dfb\u52a0\u5bf9\u8c61\u7c7b\u522b\uff01", "e.AddNew 1, 1"
Err.Clear
e.Choose 1, 1
n = Err.Number: d = Err.Description
Raised n, d, 2, "\u6ca1\u6709\u4efb\u4f55\u5bf9\u8c61\u7c7b\u522b\uff01", "e.Choose 1, 1"
Err.Clear
e.Delete 1, 1
n = Err.Number: d = Err.Description
Raised n, d, 3, "\u6ca1\u6709\u53ef\u5220\u9664\u7684\u5bf9\u8c61\uff01", "e.Delete 1, 1"
Err.Clear
e.Delete 1, 0
n = Err.Number: d = Err.Description
Raised n, d, 4, "\u6ca1\u6709\u53ef\u5220\u9664\u7684\u5bf9\u8c61\u7c7b\u522b\uff01", "e.Delete 1, 0"
Err.Clear
e.clsObject.CurrentObjectPropertyCount = 0
n = Err.Number: d = Err.Description
Raised n, d, 5, "\u5c5e\u6027\u53c2\u6570\u4e2a\u6570\u5e94\u5927\u4e8e\u0030\uff01", "e.clsObject.CurrentObjectPropertyCount = 0"
Err.Clear
e.clsObject.SetPropertyValue 1, 1
n = Err.Number: d = Err.Description
Raised n, d, 6, "\u5c5e\u6027\u53c2\u6570\u4e2a\u6570\u5e94\u5927\u4e8e\u0030\u6216\u6ca1\u6709\u6307\u5b9a\u5c5e\u6027\u53c2\u6570\u4e2a\u6570\uff01", "e.clsObject.SetPropertyValue 1, 1"
Err.Clear
x = e.clsObject.GetPropertyValue(1)
n = Err.Number: d = Err.Description
Raised n, d, 7, "\u5c5e\u6027\u53c2\u6570\u4e2a\u6570\u5e94\u5927\u4e8e\u0030\u6216\u6ca1\u6709\u6307\u5b9a\u5c5e\u6027\u53c2\u6570\u4e2a\u6570\uff01", "x = e.clsObject.GetPropertyValue(1)"
Err.Clear
e.clsObject.SetPropertyName "a", 1
n = Err.Number: d = Err.Description
Raised n, d, 8, "\u5c5e\u6027\u53c2\u6570\u4e2a\u6570\u5e94\u5927\u4e8e\u0030\u6216\u6ca1\u6709\u6307\u5b9a\u5c5e\u6027\u53c2\u6570\u4e2a\u6570\uff01", "e.clsObject.SetPropertyName ""a"", 1"
Err.Clear
x = e.clsObject.GetPropertyName(1)
n = Err.Number: d = Err.Description
Raised n, d, 9, "\u5c5e\u6027\u53c2\u6570\u4e2a\u6570\u5e94\u5927\u4e8e\u0030\u6216\u6ca1\u6709\u6307\u5b9a\u5c5e\u6027\u53c2\u6570\u4e2a\u6570\uff01", "x = e.clsObject.GetPropertyName(1)"
Err.Clear
e.AddNew: e.Choose 1, 1, "x"
n = Err.Number: d = Err.Description
Raised n, d, 10, "\u975e\u6cd5\u7684\u53c2\u6570\uff0c\u8be5\u53c2\u6570\u503c\u4ec5\u80fd\u7f3a\u7701\u6216\u4e3a\u004e\u0055\u004c\u004c\uff01", "e.AddNew: e.Choose 1, 1, ""x"""
Err.Clear
e.Choose 1, 1
n = Err.Number: d = Err.Description
Raised n, d, 11, "\u8be5\u7c7b\u522b\u6ca1\u6709\u4efb\u4f55\u5bf9\u8c61\uff0c\u8bf7\u5148\u6dfb\u52a0\u5bf9\u8c61\uff01", "e.Choose 1, 1"
Err.Clear
e.Search 1, "", 0, 0, 0, "sideways"
n = Err.Number: d = Err.Description
Raised n, d, 13, "\u975e\u6cd5\u7684\u53c2\u6570\uff0c\u8be5\u53c2\u6570\u503c\u4ec5\u80fd\u7f3a\u7701\u6216\u8005\u4e3a\u0055\u0070\u6216\u0044\u006f\u0077\u006e\uff01", "e.Search 1, """", 0, 0, 0, ""sideways"""
Err.Clear
e.Copy 1, 1, 1, 1, "bad"
n = Err.Number: d = Err.Description
Raised n, d, 14, "\u975e\u6cd5\u7684\u53c2\u6570\uff0c\u8be5\u53c2\u6570\u503c\u4ec5\u80fd\u7f3a\u7701\u6216\u8005\u4e3a\u004f\u006e\u006c\u0079\u0054\u0079\u0070\u0065\u0049\u006e\u0064\u0065\u0078\u6216\u004f\u006e\u006c\u0079\u004f\u0062\u006a\u0065\u0063\u0074\u0049\u006e\u0064\u0065\u0078\uff01", "e.Copy 1, 1, 1, 1, ""bad"""
On Error GoTo 0
' A call that succeeds raises nothing and leaves the mode.
e.AddNew 1, 1
Check e.FaultMode = 1 And e.CurrentObjectIndex = 1, "a call that succeeds"

WScript.Echo passed & " passed, " & failed & " failed"
