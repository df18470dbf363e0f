// How the picture is looked at: the model turned and zoomed, the UV layout zoomed, and the
// faces picked out. The defaults give the command line's picture: the model from the front
// and the back, each view and the layout fitted to its panel, nothing picked out.
#pragma once

#include <cstdint>
#include <vector>

struct PreviewView {
    // The model turned about the vertical axis (yaw, radians, its front going right as it
    // grows) and then about the horizontal one (pitch, its front going down as it grows).
    double yaw = 0;
    double pitch = 0;
    // The model views' scale against their fitted one (at least kMinZoom, at most
    // kMaxZoom), and the point of the model at their centre, which the model turns about:
    // model coordinates from the centre of its bounding box (unturned, z says nothing).
    double zoom = 1;
    double panX = 0;
    double panY = 0;
    double panZ = 0;
    // The UV panel's scale against its fitted one, and the UV point at its centre, in UV
    // units from the fitted layout's centre.
    double uvZoom = 1;
    double uvPanU = 0;
    double uvPanV = 0;
    // A quicker, coarser picture while the model turns: of the faces with UVs only one in
    // this many is drawn, and each that takes no pixel centre stands for the pixel at its
    // centre; faces without UVs and selected ones are all drawn. 1 draws every face.
    int32_t coarseEvery = 1;
    // Faces drawn picked out, over everything, by their 0-based numbers in ascending
    // order; numbers that are not faces of the input are passed over.
    std::vector<int32_t> selected;

    bool Turned() const { return yaw != 0 || pitch != 0; }
    bool Moved() const { return zoom != 1 || panX != 0 || panY != 0 || panZ != 0; }
};

inline constexpr double kMinZoom = 0.2;
inline constexpr double kMaxZoom = 2000;

// The coarseEvery for a picture of width x height of a model of `faces` faces: about three
// faces with UVs for each pixel of a model view (a sixth of the picture), every face of a
// model that has fewer, and never fewer than one in 64.
inline int32_t CoarseEvery(int64_t faces, int32_t width, int32_t height)
{
    const int64_t pixels = int64_t { width } * height / 6;
    const int64_t every = faces / (3 * (pixels > 0 ? pixels : 1));
    return static_cast<int32_t>(every < 1 ? 1 : every > 64 ? 64 : every);
}
