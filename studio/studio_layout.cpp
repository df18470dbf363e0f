/*
 * Turns a client size and a pixel density into control rectangles by running one y coordinate down
 * from the top margin, while the button row is anchored to the bottom edge and the picture and
 * face list take what lies between. Across, the label and Browse columns have fixed widths and the
 * path fields stretch. Nothing is kept between calls, so equal arguments give equal boxes. The hit
 * test for the path rows works from the same margin and row step, so the two have to change
 * together.
 */
#include "studio/studio_layout.h"

#include "studio/res/resource.h"

namespace {

// At 96 dpi.
constexpr int kMargin = 11;
constexpr int kGap = 7;
constexpr int kRowHeight = 23;
constexpr int kRowStep = kRowHeight + kGap;
constexpr int kTextHeight = 15;
constexpr int kLabelWidth = 96;
constexpr int kBrowseWidth = 80;
constexpr int kButtonWidth = 96;
constexpr int kCheckWidth = 150;
constexpr int kToleranceLabelWidth = 76;
constexpr int kToleranceWidth = 90;
constexpr int kFollowWidth = 260;
constexpr int kStageWidth = 190;
constexpr int kListWidth = 170;
constexpr int kMinWidth = 620;
constexpr int kMinHeight = 440;
constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 660;

// Rounds to the nearest pixel, since 48 is half of 96: a gap of 7 at 144 dpi gives (1008 + 48) /
// 96 = 11. The product is formed in 64 bits.
int Scale(int value, unsigned dpi)
{
    return static_cast<int>((static_cast<long long>(value) * dpi + 48) / 96);
}

int AtLeast(int value, int least)
{
    return value < least ? least : value;
}

} // namespace

std::array<LayoutBox, kLayoutControls> StudioLayout(int clientWidth, int clientHeight, unsigned dpi)
{
    const auto s = [dpi](int value) { return Scale(value, dpi); };
    // A smaller client area is laid out as if it had the minimum size, so controls run past the
    // edge instead of being squeezed into each other.
    const int width = AtLeast(clientWidth, s(kMinWidth));
    const int height = AtLeast(clientHeight, s(kMinHeight));
    const int margin = s(kMargin);
    const int gap = s(kGap);
    const int row = s(kRowHeight);
    const int text = s(kTextHeight);
    // Labels sit on the text line of the field beside them.
    const int textDrop = (row - text) / 2;
    // For a width of 960 at 96 dpi the field starts at 11 + 96 + 7 = 114, Browse at 960 - 11 - 80
    // = 869, and the field is 869 - 7 - 114 = 748 wide.
    const int fieldX = margin + s(kLabelWidth) + gap;
    const int browseX = width - margin - s(kBrowseWidth);
    const int fieldWidth = browseX - gap - fieldX;

    std::array<LayoutBox, kLayoutControls> boxes {};
    std::size_t n = 0;
    // Fills the next free box without a bounds check, so the number of calls has to equal
    // kLayoutControls; a new control needs that constant raised too. Negative sizes become 0.
    const auto put = [&](int id, int x, int y, int w, int h) {
        boxes[n++] = { id, x, y, w < 0 ? 0 : w, h < 0 ? 0 : h };
    };
    const int pathRows[3][3] = {
        { IDC_SCULPT_LABEL, IDC_SCULPT_PATH, IDC_SCULPT_BROWSE },
        { IDC_UV_LABEL, IDC_UV_PATH, IDC_UV_BROWSE },
        { IDC_OUTPUT_LABEL, IDC_OUTPUT_PATH, IDC_OUTPUT_BROWSE },
    };
    int y = margin;
    for (const auto& ids : pathRows) {
        put(ids[0], margin, y + textDrop, s(kLabelWidth), text);
        put(ids[1], fieldX, y, fieldWidth, row);
        put(ids[2], browseX, y, s(kBrowseWidth), row);
        // The step is scaled as one value: at 144 dpi it is 45, while row and gap scaled apart add
        // up to 35 + 11 = 46. StudioPathRowAt divides by this same step.
        y += s(kRowStep);
    }

    put(IDC_KEEP_EVERYTHING, fieldX, y, s(kCheckWidth), row);
    const int toleranceLabelX = fieldX + s(kCheckWidth) + gap;
    put(IDC_TOLERANCE_LABEL, toleranceLabelX, y + textDrop, s(kToleranceLabelWidth), text);
    put(IDC_TOLERANCE, toleranceLabelX + s(kToleranceLabelWidth), y, s(kToleranceWidth), row);
    y += s(kRowStep);
    // Under Keep everything, which it belongs to: the row has no room for it at the
    // smallest width.
    put(IDC_FOLLOW_MESH, fieldX, y, s(kFollowWidth), row);
    // Beside it: belongs to Keep everything as well, and takes the rest of the row.
    const int markX = fieldX + s(kFollowWidth) + gap;
    put(IDC_MARK_UNMATCHED, markX, y, width - margin - markX, row);
    y += s(kRowStep);

    put(IDC_CONVERT, fieldX, y, s(kButtonWidth), row);
    put(IDC_CANCEL, fieldX, y, s(kButtonWidth), row);
    const int progressX = fieldX + s(kButtonWidth) + gap;
    const int stageX = width - margin - s(kStageWidth);
    put(IDC_PROGRESS, progressX, y + s(3), stageX - gap - progressX, row - s(6));
    // In the progress bar's place, which shows only while a run goes.
    put(IDC_CONVERT_REASON, progressX, y + textDrop, width - margin - progressX, text);
    put(IDC_STAGE, stageX, y + textDrop, s(kStageWidth), text);
    y += s(kRowStep);

    put(IDC_SUMMARY, margin, y, width - 2 * margin, text);
    y += text + gap;

    // Measured up from the bottom edge: a height of 660 at 96 dpi puts the buttons at 626 and ends
    // the picture at 619.
    const int buttonsY = height - margin - row;
    const int areaBottom = buttonsY - gap;
    const int listX = width - margin - s(kListWidth);
    put(IDC_PICTURE, margin, y, listX - gap - margin, areaBottom - y);
    put(IDC_FACES_LABEL, listX, y, s(kListWidth), text);
    const int listY = y + text + s(3);
    put(IDC_FACES, listX, listY, s(kListWidth), areaBottom - listY);

    const int buttonWidth = s(kButtonWidth + 14);
    put(IDC_SAVE_REPORT, margin, buttonsY, buttonWidth, row);
    put(IDC_SAVE_PICTURE, margin + buttonWidth + gap, buttonsY, buttonWidth, row);
    put(IDC_SHOW_IN_FOLDER, margin + 2 * (buttonWidth + gap), buttonsY, buttonWidth, row);
    // Under the list it copies.
    put(IDC_COPY_FACES, listX, buttonsY, s(kButtonWidth), row);
    return boxes;
}

int StudioMinClientWidth(unsigned dpi)
{
    return Scale(kMinWidth, dpi);
}

int StudioMinClientHeight(unsigned dpi)
{
    return Scale(kMinHeight, dpi);
}

int StudioDefaultClientWidth(unsigned dpi)
{
    return Scale(kDefaultWidth, dpi);
}

int StudioDefaultClientHeight(unsigned dpi)
{
    return Scale(kDefaultHeight, dpi);
}

int StudioPathRowAt(int x, int y, int clientWidth, unsigned dpi)
{
    if (x < 0 || x >= clientWidth)
        return -1;
    const int margin = Scale(kMargin, dpi);
    const int step = Scale(kRowStep, dpi);
    // Each row owns half the gap on either side of it.
    const int top = margin - Scale(kGap, dpi) / 2;
    if (y < top)
        return -1;
    // At 96 dpi top is 11 - 3 = 8, so the rows cover y from 8 to 37, 38 to 67 and 68 to 97.
    // Smaller y values were turned away above because the division rounds toward zero and would
    // count them as row 0.
    const int rowIndex = (y - top) / step;
    return rowIndex < 3 ? rowIndex : -1;
}
