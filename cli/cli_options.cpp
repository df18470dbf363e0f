/*
 * Turns the argument list into a CliOptions in a single pass, then checks the result as a whole.
 * The loop gathers paths and option values in any order, so rules between options, such as
 * --topology needing --preserve, can only be tested after it. An error at any point sets the
 * action and its text and returns at once. The path count is checked before the file clash, which
 * indexes three paths. SummaryStream indexes them too, so it may be called only on options whose
 * action is kRun.
 */
#include "cli/cli_options.h"

#include "cli/preview_option.h"
#include "framework/file_identity.h"
#include "framework/run_files.h"
#include "number/distance_text.h"
#include "preview/preview_render.h"

#include <cstring>
#include <limits>
#include <set>

// The preview size and its limits and the default tolerance are typed into this text, not taken
// from the constants, so a change of those has to be repeated here. The limits also stand in the
// --preview-size error below.
const char kUsage[]
    = "usage: veltrano-cli [--report REPORT.json] [--preview PICTURE.png] [--] SCULPT.obj UV.obj "
      "OUT.obj\n"
      "       veltrano-cli --preserve [--topology] [--mark-unmatched] [--tolerance D]\n"
      "                    [--report REPORT.json] [--preview PICTURE.png] [--]\n"
      "                    SCULPT.obj UV.obj OUT.obj\n"
      "       veltrano-cli --help | --version\n"
      "\n"
      "Writes OUT.obj: the positions and faces of SCULPT.obj carrying the texture\n"
      "coordinates of UV.obj, matched face by face through the shared vertex positions.\n"
      "UV.obj must keep the vertex numbering of SCULPT.obj.\n"
      "\n"
      "  --preserve        keep everything of SCULPT.obj (groups, materials, normals,\n"
      "                    comments, polygons of any size) and take only the UVs; UV.obj\n"
      "                    may number its vertices its own way\n"
      "  --topology        with --preserve: also find the UVs of faces that moved since\n"
      "                    the UV work, through the faces around them, and of a model\n"
      "                    scaled, turned, mirrored or moved as a whole\n"
      "  --mark-unmatched  with --preserve: write the faces that took no UVs under a\n"
      "                    group of their own, g veltrano_no_uvs (this changes the\n"
      "                    file's groups)\n"
      "  --tolerance D     with --preserve: how far each coordinate of two corners may\n"
      "                    differ, in the files' units (default 0.0001)\n"
      "  --report FILE     write which faces took UVs and which did not, as JSON\n"
      "  --preview FILE    also write a PNG of the result: the UV layout, and the model\n"
      "                    from the front and the back with the faces that found no UVs\n"
      "                    in red\n"
      "  --preview-size WIDTHxHEIGHT\n"
      "                    its size in pixels (default 1536x512, each side 16 to 8192)\n";

namespace {

// Why the files of the command line cannot all be written as asked: a report or picture
// over an input or two outputs in one file would destroy what was there or what was just
// written. Empty when they can.
std::string FileClash(const CliOptions& options)
{
    // The order is shared with `kRoles`, and the clash comes back as two indices into it, so a new
    // file has to be added to both lists and to the count passed. A report or picture that was not
    // asked for is passed with an empty path.
    const RunFile files[] = {
        { options.paths[0], RunFile::kInput },
        { options.paths[1], RunFile::kInput },
        { options.paths[2], RunFile::kOutputOverInput },
        { options.reportPath, RunFile::kOutput },
        { options.previewPath, RunFile::kOutput },
    };
    static const char* const kRoles[]
        = { "SCULPT.obj", "UV.obj", "OUT.obj", "--report", "--preview" };
    const RunFileClash clash = AfxFindRunFileClash(files, 5);
    if (!clash)
        return {};
    // For a clash of 0 and 3 this reads "--report (a.obj) is the same file as SCULPT.obj (a.obj)".
    const auto named = [&](int i) { return std::string(kRoles[i]) + " (" + files[i].path + ")"; };
    return named(clash.second) + " is the same file as " + named(clash.first);
}

} // namespace

// The default size is set here and not beside the fields, so cli_options.h need not include the
// preview headers.
CliOptions::CliOptions()
    : previewWidth(kPreviewDefaultWidth)
    , previewHeight(kPreviewDefaultHeight)
{
}

CliOptions ParseCliOptions(int argc, char** argv)
{
    CliOptions options;
    // Returns a copy of `options` as parsed so far, so a caller has to look at `action` before
    // using any other field.
    const auto usageError = [&](std::string problem) {
        options.action = CliOptions::kUsageError;
        options.problem = std::move(problem);
        return options;
    };
    bool optionsDone = false;
    std::set<std::string> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // After "--" everything is a path, even "--help". An empty argument and a lone "-" are
        // paths as well, being shorter than 2 characters.
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            options.paths.push_back(arg);
            continue;
        }
        // "--name=value" or "--name value".
        const std::size_t equals = arg.find('=');
        // Without '=' the position is npos and the name is the whole argument. Only the first '='
        // splits: "--report=a=b.json" gives --report and "a=b.json".
        const std::string name = arg.substr(0, equals);
        std::string value;
        // Taking the next argument moves `i` on, so the loop does not read it again as a path or
        // option. "--report=" succeeds with an empty value, which is why takeFileName tests for
        // that too. The next argument is taken whatever it looks like, so "--tolerance -1" reaches
        // ParseDistance.
        const auto takeValue = [&]() {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                return true;
            }
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        // A file name as the next argument may not look like an option ("--report --
        // s.obj ..." forgot the name); "--report=-r.json" or "./-r.json" names such a file.
        // Empty when taken; else why not.
        const auto takeFileName = [&]() -> std::string {
            const bool separate = equals == std::string::npos;
            if (!takeValue() || value.empty())
                return name + " needs a file name";
            if (separate && value[0] == '-')
                return name + " needs a file name, not '" + value
                    + "' (for a file of that name, write ./" + value + ")";
            return {};
        };
        // An option with a value given twice would silently take the last: which one was
        // meant is not known.
        const auto givenTwice = [&]() { return !seen.insert(name).second; };
        // The name is recorded, not the whole argument, so "--report=a.json" and "--report b.json"
        // count as the same option. The && stops at other names, so flags are not recorded:
        // repeating --preserve only sets it to true again.
        if ((name == "--tolerance" || name == "--report" || name == "--preview"
                || name == "--preview-size")
            && givenTwice())
            return usageError(name + " is given twice");
        // Options without a value are compared with the whole argument, so "--preserve=1" matches
        // none of them and ends as an unknown option.
        if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help") {
            // Returns before the checks below, so --help needs no paths. Order decides: "--help
            // --bogus" shows the help, "--bogus --help" is a usage error.
            options.action = CliOptions::kHelp;
            return options;
        } else if (arg == "--version") {
            options.action = CliOptions::kVersion;
            return options;
        } else if (arg == "--preserve") {
            options.preserve = true;
        } else if (arg == "--topology") {
            options.topology = true;
        } else if (arg == "--mark-unmatched") {
            options.markUnmatched = true;
        } else if (name == "--tolerance") {
            if (!takeValue())
                return usageError("--tolerance needs a distance");
            switch (ParseDistance(value, options.tolerance)) {
            case DistanceParse::kDistance:
                break;
            case DistanceParse::kTooLarge:
                return usageError("'" + value + "' is too large a distance: at most "
                    + DistanceText(std::numeric_limits<double>::max()));
            case DistanceParse::kNotANumber:
            case DistanceParse::kNegative:
                return usageError("'" + value + "' is not a distance of 0 or more");
            }
            // Kept apart from the value because 0 is a distance that can be asked for:
            // RunConversionMode replaces the job's own tolerance only when this is set.
            options.toleranceGiven = true;
        } else if (name == "--report") {
            if (std::string refused = takeFileName(); !refused.empty())
                return usageError(std::move(refused));
            options.reportPath = value;
        } else if (name == "--preview") {
            if (std::string refused = takeFileName(); !refused.empty())
                return usageError(std::move(refused));
            options.previewPath = value;
        } else if (name == "--preview-size") {
            // Either a missing or an unreadable size ends here; when it is missing, `value` is
            // still empty and the message closes with ''.
            if (!takeValue()
                || !ParsePreviewSize(value, options.previewWidth, options.previewHeight))
                return usageError(
                    "--preview-size wants WIDTHxHEIGHT, each side 16 to 8192, not '" + value + "'");
            options.previewSizeGiven = true;
        } else {
            return usageError("unknown option '" + arg + "'");
        }
    }
    // From here on the first rule broken is the one reported. Neither the order of the options nor
    // their place among the paths matters.
    if (options.previewSizeGiven && options.previewPath.empty())
        return usageError("--preview-size goes with --preview");
    if (options.toleranceGiven && !options.preserve)
        return usageError("--tolerance goes with --preserve");
    if (options.topology && !options.preserve)
        return usageError("--topology goes with --preserve");
    if (options.markUnmatched && !options.preserve)
        return usageError("--mark-unmatched goes with --preserve");
    if (options.paths.size() != 3)
        return usageError("expected 3 paths, got " + std::to_string(options.paths.size()));
    // `action` still has its initial kRun when this last check passes, which is what lets main go
    // on to the conversion.
    if (std::string clash = FileClash(options); !clash.empty())
        return usageError(std::move(clash));
    return options;
}

std::FILE* SummaryStream(const CliOptions& options)
{
    // One of the three being standard output is enough. An empty path means that no report or
    // picture was asked for and is skipped.
    for (const std::string* path :
        { &options.paths[2], &options.reportPath, &options.previewPath }) {
        if (!path->empty() && AfxIsStandardOutput(*path))
            return stderr;
    }
    return stdout;
}
