/*
 * Gathers four texts, from prompts or from arguments, into one array and turns that into a
 * request. Labels, arguments and the unpacking in takeSplitRequest go by position alone, so all
 * three must keep the order source, first target, second target, split name.
 */
#include "maint/split_request.h"

#include <array>
#include <istream>
#include <ostream>

#include "maint/white_space.h"

namespace quendle::maint {

namespace {

constexpr std::size_t kTextCount = 4;
// Right-aligned, so that the answers line up.
constexpr std::array<std::string_view, kTextCount> kPromptLabels{
    "       Source file",
    " First target file",
    "Second target file",
    "  Name to split at",
};

using Texts = std::array<std::string, kTextCount>;

std::optional<Texts> promptForTexts(std::istream& in, std::ostream& out) {
    Texts answers;
    for (std::size_t i = 0; i < kTextCount; ++i) {
        out << kPromptLabels[i] << ": " << std::flush;
        // The first bad answer ends the prompting, so later prompts are not shown.
        if (!std::getline(in, answers[i]) || answers[i].empty() ||
            answers[i].size() > kMaxSplitText) {
            return std::nullopt;
        }
    }
    return answers;
}

std::optional<Texts> argumentTexts(std::span<const std::string> args) {
    if (args.size() != kTextCount) return std::nullopt;
    Texts texts;
    for (std::size_t i = 0; i < kTextCount; ++i) {
        // Measured before trimming, so trailing blanks count too. An empty argument passes, unlike
        // an empty answer.
        if (args[i].size() > kMaxSplitText) return std::nullopt;
        texts[i] = args[i];
    }
    return texts;
}

}  // namespace

std::optional<SplitRequest> takeSplitRequest(std::span<const std::string> args, std::istream& in,
                                             std::ostream& out) {
    std::optional<Texts> texts = args.empty() ? promptForTexts(in, out) : argumentTexts(args);
    if (!texts) return std::nullopt;
    auto& [source, target1, target2, split] = *texts;
    // Only the split name is trimmed: "Smith  " becomes "Smith", and one made of blanks becomes
    // empty.
    return SplitRequest{source, target1, target2, std::string(trimTrailingWhiteSpace(split))};
}

}  // namespace quendle::maint
