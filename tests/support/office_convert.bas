REM Opens each workbook of a job as the spreadsheet application meets it, saves what it read as
REM .xlsx and prints it to PDF, all in one start of the application. A job file holds one line a
REM workbook: its path, the .xlsx path and the PDF path, split by tabs (an empty path: not made).
REM Each workbook adds a line to the job's ".done" file, "done<TAB>path" or "fault<TAB>path<TAB>why";
REM the application ends after the last one, whatever happened.

Function Prop(name As String, value) As com.sun.star.beans.PropertyValue
    Dim p As New com.sun.star.beans.PropertyValue
    p.Name = name
    p.Value = value
    Prop = p
End Function

Sub Report(job As String, text As String)
    Dim f As Integer
    f = FreeFile
    Open job & ".done" For Append As #f
    Print #f, text
    Close #f
End Sub

Function ConvertOne(fields) As String
    On Error GoTo Failed
    Dim book As Object
    book = StarDesktop.loadComponentFromURL(ConvertToURL(fields(0)), "_blank", 0, _
        Array(Prop("Hidden", True), Prop("ReadOnly", True)))
    If IsNull(book) Then
        ConvertOne = "fault" & Chr(9) & fields(0) & Chr(9) & "the application could not open it"
        Exit Function
    End If
    If fields(1) <> "" Then book.storeToURL(ConvertToURL(fields(1)), Array(Prop("FilterName", "Calc MS Excel 2007 XML")))
    If fields(2) <> "" Then book.storeToURL(ConvertToURL(fields(2)), Array(Prop("FilterName", "calc_pdf_Export")))
    book.close(True)
    ConvertOne = "done" & Chr(9) & fields(0)
    Exit Function
Failed:
    ConvertOne = "fault" & Chr(9) & fields(0) & Chr(9) & Error$
End Function

Sub Convert(job As String)
    On Error GoTo Ended
    Dim f As Integer, entry As String
    f = FreeFile
    Open job For Input As #f
    Do While Not EOF(f)
        Line Input #f, entry
        If entry <> "" Then Report job, ConvertOne(Split(entry, Chr(9)))
    Loop
    Close #f
Ended:
    StarDesktop.terminate()
End Sub
