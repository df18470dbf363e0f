// Resource and control ids of VeltranoStudio.exe, shared by the resource script, the
// program and the tests that drive it.
#pragma once

// Icons
#define IDR_MAINFRAME 128

// Controls of the main window, in their tab order. Convert and Cancel carry the ids that
// Enter and Esc send.
#define IDC_SCULPT_LABEL 1001
#define IDC_SCULPT_PATH 1002
#define IDC_SCULPT_BROWSE 1003
#define IDC_UV_LABEL 1004
#define IDC_UV_PATH 1005
#define IDC_UV_BROWSE 1006
#define IDC_OUTPUT_LABEL 1007
#define IDC_OUTPUT_PATH 1008
#define IDC_OUTPUT_BROWSE 1009
#define IDC_KEEP_EVERYTHING 1010
#define IDC_TOLERANCE_LABEL 1011
#define IDC_TOLERANCE 1012
#define IDC_FOLLOW_MESH 1022 /* after Tolerance in the tab order, numbered last */
#define IDC_MARK_UNMATCHED 1042 /* after Follow the mesh in the tab order */
#define IDC_CONVERT 1 /* IDOK */
#define IDC_CANCEL 2 /* IDCANCEL */
#define IDC_PROGRESS 1013
#define IDC_STAGE 1014
#define IDC_SUMMARY 1015
#define IDC_PICTURE 1016
#define IDC_FACES_LABEL 1017
#define IDC_FACES 1018
#define IDC_SAVE_REPORT 1019
#define IDC_SAVE_PICTURE 1020
#define IDC_SHOW_IN_FOLDER 1021
#define IDC_CONVERT_REASON 1201 /* beside Convert, in the progress bar's place */
#define IDC_PICTURE_HINT 1202 /* a child of the picture area */
#define IDC_COPY_FACES 1043 /* after Show in folder */
/* The legend, a child of the picture area. */
#define IDC_LEGEND 1040

// The Help menu's items.
#define IDM_HELP_PAGE 40001
#define IDM_HELP_ABOUT 40002
