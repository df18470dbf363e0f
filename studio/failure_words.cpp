/*
 * Turns the end of an unsuccessful conversion into the text for the user: what happened to which
 * file, then what to do next. StudioFailureText chooses the writer. A raised exception goes to
 * Untakable or FileFault, which learn its type by rethrowing the stored pointer; a failed run goes
 * by its kind to LoadFailed, BadInput, SaveFailed or NothingMatched. An empty result means there
 * are no words here for that end. No state is kept between calls.
 */
#include "studio/failure_words.h"

#include "framework/exceptions.h"
#include "preserve/nothing_matched.h"
#include "studio/output_name.h"

#include <string_view>

namespace {

// The names the window shows, without their mnemonics.
constexpr char kSculptField[] = "Sculpt OBJ";
constexpr char kUvField[] = "UV OBJ";
constexpr char kOutputField[] = "Output OBJ";
constexpr char kTickKeepEverything[]
    = "Tick Keep everything, which reads any OBJ, and press Convert again.";

// Lower case and with its article, so that it fits inside a sentence; Capitalized makes it fit to
// open one. kNone gives "the file".
const char* Noun(ConversionFile file)
{
    switch (file) {
    case ConversionFile::kSculpt:
        return "the sculpt";
    case ConversionFile::kUv:
        return "the UV file";
    case ConversionFile::kOutput:
        return "the output";
    case ConversionFile::kReport:
        return "the report";
    case ConversionFile::kPreview:
        return "the picture";
    case ConversionFile::kNone:
        break;
    }
    return "the file";
}

// Raises an ASCII small letter only, whatever the locale: "the sculpt" becomes "The sculpt". An
// empty text, or one that opens with any other character, comes back unchanged.
std::string Capitalized(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string LoadFailed(const ConversionEnd& end)
{
    // Every file but kUv leads to the sculpt's field.
    const char* field = end.file == ConversionFile::kUv ? kUvField : kSculptField;
    // Without a reason, the text offers likely causes instead of ending in a bare colon.
    const std::string why = end.reason.empty()
        ? std::string("cannot be read: it may be empty, or held by another program.")
        : "cannot be opened: " + end.reason + ".";
    return Capitalized(Noun(end.file)) + "\n" + end.path + "\n" + why + "\n\nCheck the path in the "
        + field + " field, or choose the file with Browse\u2026 " + "beside it.";
}

std::string BadInput(const ConversionEnd& end)
{
    std::string where = Capitalized(Noun(end.file)) + "\n" + end.path + "\n";
    where += end.line == 0 ? std::string("cannot be read: ")
                           : "cannot be read at line " + std::to_string(end.line) + ": ";
    const char* program
        = end.file == ConversionFile::kUv ? "the UV program" : "the sculpting program";
    return where + end.reason + ".\n\nExport it again from " + program
        + ", or correct that line in a text editor.";
}

std::string SaveFailed(const ConversionEnd& end)
{
    // Decides the advice: the output is sent to its Browse button and to Convert, while any other
    // file is simply to be saved again.
    const bool output = end.file == ConversionFile::kOutput;
    const std::string noun = Capitalized(Noun(end.file));
    const std::string elsewhere = output
        ? std::string("Choose another place with Browse\u2026 beside ") + kOutputField + "."
        : std::string("Save it again in another place.");
    switch (end.problem) {
    case SaveProblem::kFolderMissing:
        return noun + " cannot be saved: its folder\n" + FolderOf(end.path)
            + "\ndoes not exist. Nothing was written.\n\n" + elsewhere
            + " Or make the folder first.";
    case SaveProblem::kAccessDenied:
        return noun + " cannot be saved at\n" + end.path
            + "\nWriting there is not allowed: the file is read-only, or you have no rights in "
              "that folder. Nothing was written.\n\n"
            + elsewhere;
    case SaveProblem::kInUse:
        return noun + " cannot be saved at\n" + end.path
            + "\nThe file is open in another program, which keeps it from being replaced. "
              "Nothing was written.\n\nClose it there and "
            + (output ? "press Convert" : "save") + " again, or choose another name.";
    // Leaves the switch for the general wording below, which quotes the reason.
    case SaveProblem::kOther:
        break;
    }
    // An empty reason adds neither words nor a full stop, so "Nothing was written." follows the
    // path directly.
    return noun + " cannot be saved at\n" + end.path + "\n" + Capitalized(end.reason)
        + (end.reason.empty() ? "" : ". ") + "Nothing was written.\n\n" + elsewhere;
}

std::string NothingMatched(const ConversionJob& job, const ConversionEnd& end)
{
    // What was found, without the command line's advice, which names its option.
    std::string_view finding = end.reason;
    for (const std::string_view advice : { kNothingMatchedAdvice, kNothingMatchedFollowedAdvice }) {
        // Cut only where the advice ends the text. The view shrinks; end.reason itself stays
        // whole.
        if (finding.ends_with(advice))
            finding.remove_suffix(advice.size());
    }
    // With job.topology set, following the mesh has already been tried, so the text doubts the
    // files instead of offering that option.
    const char* advice = job.topology
        ? "Following the mesh found none either: the two files do not seem to be of one "
          "model. Check that the UV OBJ is this sculpt's UV work."
        : "If the sculpt was moved, scaled or turned since its UV work, tick Follow the mesh "
          "where the sculpt moved and press Convert again; else check that both files are of "
          "one model.";
    return end.path + ":\n" + Capitalized(std::string(finding)) + "\n\n" + advice;
}

// A fault on a file the run met (kRaised): the framework's words for it, and what to do
// where there is something to do; empty for the others, which the failure box shows.
std::string FileFault(const ConversionEnd& end)
{
    // rethrow_exception must not be given a null pointer, so an end without an exception leaves
    // first.
    if (!end.failure)
        return {};
    try {
        std::rethrow_exception(end.failure);
    } catch (const CFileException& failure) {
        const char* advice = nullptr;
        switch (failure.GetCause()) {
        case CFileException::diskFull:
            advice = "Free some space on that disk, or choose another place with Browse\u2026 "
                     "beside Output OBJ, and press Convert again.";
            break;
        case CFileException::changed:
            advice = "Another program wrote it while it was read. Once that program is done, "
                     "press Convert again.";
            break;
        case CFileException::sharingViolation:
            advice = "Close it in that program and press Convert again.";
            break;
        // Leaving here also keeps a null `advice` out of the sum below.
        default:
            return {};
        }
        std::string text = failure.GetErrorMessage();
        // The changed file's own text says so already.
        if (failure.GetCause() != CFileException::changed)
            text += " Nothing was written.";
        return text + "\n\n" + advice;
    } catch (...) {
        return {};
    }
}

// Goes by the exception's type alone, derived types included; an end without an exception gives
// false.
bool IsInvalidArgument(const ConversionEnd& end)
{
    if (!end.failure)
        return false;
    try {
        std::rethrow_exception(end.failure);
    } catch (const CInvalidArgException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Names the line when the end has a path, and otherwise gives just the rule and the way out.
// `fault` must read on from "is", and the excerpt stands indented on its own line.
std::string Untakable(const ConversionEnd& end)
{
    constexpr char kRule[]
        = "With Keep everything off, Veltrano takes only faces of four corners, each with "
          "its UVs, whose vertices the sculpt has.";
    if (end.path.empty())
        return std::string("These files cannot be converted with Keep everything off. ") + kRule
            + "\n\n" + kTickKeepEverything;
    return "Line " + std::to_string(end.line) + " of " + Noun(end.file) + "\n" + end.path + "\nis "
        + end.fault + ":\n    " + end.excerpt + "\n" + kRule + "\n\n" + kTickKeepEverything;
}

} // namespace

std::string StudioFailureText(const ConversionJob& job, const ConversionEnd& end)
{
    // Tested before `kind`, which is looked at for failed runs only. An invalid argument means
    // faces that cannot be taken in plain mode only; in another mode it goes to FileFault like the
    // rest.
    if (end.status == ConversionStatus::kRaised)
        return job.mode == ConversionMode::kPlain && IsInvalidArgument(end) ? Untakable(end)
                                                                            : FileFault(end);
    // An end that neither raised nor failed has no failure to describe.
    if (end.status != ConversionStatus::kFailed)
        return {};
    switch (end.kind) {
    case FailureKind::kLoadFailed:
        return LoadFailed(end);
    case FailureKind::kBadInput:
        return BadInput(end);
    case FailureKind::kSaveFailed:
        return SaveFailed(end);
    case FailureKind::kNothingMatched:
        return NothingMatched(job, end);
    case FailureKind::kRefused:
        // The window's only option that can be refused is the tolerance.
        return job.toleranceGiven ? end.reason + "\n\nChange the Tolerance and press Convert again."
                                  : end.reason;
    case FailureKind::kNone:
        break;
    }
    // Reached by kNone, or by a kind without a case above: the run's own message stands as it is.
    return end.message;
}
