// Resource ids, shared by the resource script and the program.
#pragma once

// Icons
#define IDR_MAINFRAME 128

// Dialogs
#define IDD_MAIN_DIALOG 102

// Controls
#define IDC_OPEN_SCULPT 1001
#define IDC_OPEN_UV 1002
#define IDC_SAVE 1003
