// Command-line companion of the dialog: the same three steps, load the sculpt mesh, load
// the UV-source mesh, save the merged mesh, for batch use and machines without a desktop.
#include "framework/exceptions.h"
#include "framework/save_target.h"
#include "framework/side_task.h"
#include "mesh/obj_mesh.h"
#include "transfer/contact_address.h"
#include "transfer/failed_text.h"
#include "transfer/obj_writer.h"
#include "transfer/uv_merge.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum ExitCode {
    kExitWritten = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitRaised = 3,
};

const char kUsage[]
    = "usage: veltrano-cli [--] SCULPT.obj UV.obj OUT.obj\n"
      "       veltrano-cli --help | --version\n"
      "\n"
      "Writes OUT.obj: the positions and faces of SCULPT.obj carrying the texture\n"
      "coordinates of UV.obj, matched face by face through the shared vertex positions.\n"
      "UV.obj must keep the vertex numbering of SCULPT.obj.\n";

int Failed(const char* step, const std::string& path)
{
    std::fprintf(stderr, "%s\n%s failed: %s\n", kFailedText, step, path.c_str());
    return kExitFailed;
}

int Convert(const std::string& sculptPath, const std::string& uvPath, const std::string& outPath)
{
    CObjMesh sculpt;
    CObjMesh uvSource;
    // The two files are independent until the merge, so the UV source loads on a second
    // core meanwhile. Anything that goes wrong there is retried after the sculpt load, in
    // the dialog's order: the two loads can collide where the platform opens files
    // exclusively (one file given as both inputs on Windows), and running both at once
    // needs more memory than one after the other.
    bool uvLoaded = false;
    CSideTask uvLoader([&] { uvLoaded = uvSource.LoadObjFile(uvPath); });
    const bool sculptLoaded = sculpt.LoadObjFile(sculptPath);
    // A failure there is not reported: the load is simply done again below.
    uvLoader.Join();
    if (!sculptLoaded)
        return Failed("loading the sculpt mesh", sculptPath);
    if (!uvLoaded && !uvSource.LoadObjFile(uvPath))
        return Failed("loading the UV-source mesh", uvPath);
    MergeSummary summary;
    if (!SaveMergedObj(sculpt, uvSource, outPath, kFaceMatchTolerance, &summary))
        return Failed("saving the merged mesh", outPath);
    // Saved into standard output (/dev/stdout into a pipe), the summary must not end up
    // in the saved content.
    std::FILE* summaryStream = AfxIsStandardOutput(outPath) ? stderr : stdout;
    std::fprintf(summaryStream,
        "%s: %d positions, %d texture coordinates, %d faces, %d of them with UVs from %s\n",
        outPath.c_str(), summary.positions, summary.texCoords, summary.faces, summary.matchedFaces,
        uvPath.c_str());
    return kExitWritten;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> paths;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsDone && std::strcmp(arg, "--") == 0) {
            optionsDone = true;
        } else if (!optionsDone && std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return kExitWritten;
        } else if (!optionsDone && std::strcmp(arg, "--version") == 0) {
            std::printf("veltrano-cli %s\ncontact: %s\n", VELTRANO_VERSION, kContactAddress);
            return kExitWritten;
        } else if (!optionsDone && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "veltrano-cli: unknown option '%s'\n\n%s", arg, kUsage);
            return kExitUsage;
        } else {
            paths.emplace_back(arg);
        }
    }
    if (paths.size() != 3) {
        std::fprintf(stderr, "veltrano-cli: expected 3 paths, got %zu\n\n%s", paths.size(), kUsage);
        return kExitUsage;
    }
    try {
        return Convert(paths[0], paths[1], paths[2]);
    } catch (...) {
        std::fprintf(stderr, "%s\n", DescribeCurrentFailure().text.c_str());
        return kExitRaised;
    }
}
