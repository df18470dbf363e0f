// What the window says to help: a tip for every control, the text of the empty picture
// area, the Help menu and the name of the help page that ships beside the program.
// Portable, so that the tests can hold the window to them.
#pragma once

#include "studio/res/resource.h"

// The help page, beside VeltranoStudio.exe in the package and in the build.
inline constexpr char kHelpPageName[] = "VeltranoStudio-help.txt";

inline constexpr char kHelpMenu[] = "&Help";
inline constexpr char kHelpPageItem[] = "Veltrano Studio &help\tF1";
// The About item, its box and its texts are the window menu's (studio_text.h).

inline constexpr char kPictureHint[]
    = "Choose the sculpt OBJ and the UV OBJ above (Browse\u2026, or drop the files on this "
      "window), then press Convert.\n\nThe UV layout and the model from the front and the back "
      "show here, with the faces that took no UVs in red. F1 opens the help.";

struct ControlTip {
    int id;
    const char* text;
};

namespace studio_tips {
inline constexpr char kSculpt[]
    = "The OBJ exported from the sculpting program: its faces get the new UVs. Type its path, "
      "choose it with Browse\u2026, or drop it here.";
inline constexpr char kUv[]
    = "The OBJ with the corrected UVs, exported from the UV program. With Keep everything off "
      "it must keep the sculpt's vertex numbering.";
inline constexpr char kOutput[]
    = "The OBJ to write: the sculpt with the new UVs. Proposed beside the sculpt; it may be "
      "the sculpt itself, never the UV file.";
inline constexpr char kTolerance[]
    = "How far each coordinate of two corners may differ and still count as one point, in "
      "the files' units (0.0001 unless changed). Raise it a little when faces that should "
      "match did not.";
inline constexpr char kFaces[]
    = "The faces of the sculpt that took no UVs, by their number in the file (1 is its first "
      "face).";
} // namespace studio_tips

// Every control of the window, labels with their fields.
inline constexpr ControlTip kControlTips[] = {
    { IDC_SCULPT_LABEL, studio_tips::kSculpt },
    { IDC_SCULPT_PATH, studio_tips::kSculpt },
    { IDC_SCULPT_BROWSE, "Choose the sculpt OBJ." },
    { IDC_UV_LABEL, studio_tips::kUv },
    { IDC_UV_PATH, studio_tips::kUv },
    { IDC_UV_BROWSE, "Choose the UV OBJ." },
    { IDC_OUTPUT_LABEL, studio_tips::kOutput },
    { IDC_OUTPUT_PATH, studio_tips::kOutput },
    { IDC_OUTPUT_BROWSE, "Choose where to save the output OBJ." },
    { IDC_KEEP_EVERYTHING,
        "On: keeps everything of the sculpt file (groups, materials, normals, polypaint, faces "
        "of any size) and takes only the UVs; the UV file may number its vertices its own "
        "way.\nOff: the way of the dialog, Veltrano.exe, which takes only four-sided faces "
        "with UVs and the sculpt's numbering." },
    { IDC_TOLERANCE_LABEL, studio_tips::kTolerance },
    { IDC_TOLERANCE, studio_tips::kTolerance },
    { IDC_FOLLOW_MESH,
        "Where the sculpt was moved, turned, scaled or sculpted further since its UV work, "
        "find its faces through the mesh's connections rather than where they lie. Part of "
        "Keep everything." },
    { IDC_MARK_UNMATCHED,
        "Put the faces that took no UVs under a group of their own, veltrano_no_uvs, so that "
        "they arrive in the sculpting program as one polygroup to fix. Changes the file's "
        "groups, so it is off unless ticked. Part of Keep everything." },
    { IDC_CONVERT, "Read both files and write the output OBJ (Enter)." },
    { IDC_CANCEL, "Stop the conversion; the output file is left as it was (Esc)." },
    { IDC_CONVERT_REASON, "What Convert still needs." },
    { IDC_PROGRESS, "How far the conversion has got." },
    { IDC_STAGE, "What the conversion is doing now." },
    { IDC_SUMMARY, "What the last conversion wrote, and how many faces took UVs." },
    { IDC_PICTURE,
        "The UV layout, and the model from the front and the back: faces that took no UVs are "
        "red." },
    { IDC_FACES_LABEL, studio_tips::kFaces },
    { IDC_FACES, studio_tips::kFaces },
    { IDC_SAVE_REPORT, "Save which faces took UVs and which did not, as a JSON file." },
    { IDC_SAVE_PICTURE, "Save the picture as a PNG file." },
    { IDC_SHOW_IN_FOLDER, "Open the output's folder, with the output selected." },
    { IDC_COPY_FACES,
        "Copy the numbers of every face without UVs, one a line, as the report numbers them "
        "(Ctrl+C in the list does the same)." },
};
