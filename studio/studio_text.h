// Every text the window shows of its own: title, labels with their mnemonics (each letter
// once), buttons, file requests and boxes. The texts that depend on a result are made in
// outcome_text.
#pragma once

#include "veltrano_version.h"

inline constexpr char kStudioTitle[] = "Veltrano Studio";

inline constexpr char kSculptLabel[] = "&Sculpt OBJ:";
inline constexpr char kUvLabel[] = "&UV OBJ:";
inline constexpr char kOutputLabel[] = "&Output OBJ:";
// One letter each, so that Alt with it reaches the button of that row.
inline constexpr char kBrowseSculpt[] = "&Browse\u2026";
inline constexpr char kBrowseUv[] = "Bro&wse\u2026";
inline constexpr char kBrowseOutput[] = "Brows&e\u2026";
inline constexpr char kKeepEverything[] = "&Keep everything";
inline constexpr char kToleranceLabel[] = "&Tolerance:";
inline constexpr char kFollowMesh[] = "Follow the &mesh where the sculpt moved";
inline constexpr char kMarkUnmatched[] = "Mark faces without UVs in a &group";
inline constexpr char kConvert[] = "&Convert";
inline constexpr char kCancel[] = "C&ancel";
inline constexpr char kFacesLabel[] = "&Faces without UVs:";
inline constexpr char kSaveReport[] = "Save &report\u2026";
inline constexpr char kSavePicture[] = "Save &picture\u2026";
inline constexpr char kShowInFolder[] = "Show in fo&lder";
inline constexpr char kCopyFaces[] = "Cop&y list";

// The picture area's own text, which tells (a screen reader, a test) what it shows.
inline constexpr char kPictureNone[] = "";
inline constexpr char kPictureDrawing[] = "Drawing the picture\u2026";
inline constexpr char kPictureShown[] = "Picture of the result";
inline constexpr char kPictureFailed[] = "The picture could not be drawn.";
inline constexpr char kPictureStale[] = "The fields have changed: Convert to see the result.";
// Before the summary of a run the fields no longer describe.
inline constexpr char kStaleSummary[] = "Before the fields changed: ";

inline constexpr char kObjFilter[] = "OBJ files (*.obj)\0*.obj\0All files (*.*)\0*.*\0";
inline constexpr char kJsonFilter[] = "JSON files (*.json)\0*.json\0All files (*.*)\0*.*\0";
inline constexpr char kPngFilter[] = "PNG pictures (*.png)\0*.png\0All files (*.*)\0*.*\0";
inline constexpr char kOpenSculptTitle[] = "Open the sculpt OBJ";
inline constexpr char kOpenUvTitle[] = "Open the UV OBJ";
inline constexpr char kSaveOutputTitle[] = "Save the output OBJ as";
inline constexpr char kSaveReportTitle[] = "Save the report as";
inline constexpr char kSavePictureTitle[] = "Save the picture as";
inline constexpr char kReplaceOutputTitle[] = "Replace the output OBJ";

// The window menu's item, and what it shows: the version and the licence, as the command
// line's --version names them.
inline constexpr char kAboutItem[] = "&About Veltrano Studio...";
inline constexpr char kAboutTitle[] = "About Veltrano Studio";
inline constexpr char kAboutText[]
    = "Veltrano Studio " VELTRANO_VERSION_TEXT
      "\n\nCarries corrected UVs onto a sculpt.\n\nLicence: " VELTRANO_LICENCE_NAME
      " (see LICENSE and THIRD-PARTY-NOTICES.txt)";

inline constexpr char kCancelledText[] = "Cancelled: the output file was left as it was.";
inline constexpr char kNotConvertedText[] = "Not converted: nothing was written.";
