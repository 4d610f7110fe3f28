// Lines read from memory or from a stream in chunks of any size: the same lines, numbered alike,
// with a bounded part of a long line kept.
#include "sweep/text_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quarvo::sweep {
namespace {

// A copy of one line as LineReader gives it; Text and Tail are copied into strings here so each
// entry keeps its own bytes, and the defaulted == compares all five fields, so a wrong Cut or
// HasNul flag fails as surely as wrong text.
struct ReadLine {
    long long Number;
    std::string Text, Tail;
    bool Cut, HasNul;
    bool operator==(const ReadLine&) const = default;
};

// Lets gtest print a failed comparison readably: Text and Tail sit in brackets so empty or blank
// parts show, and the flags are printed only when set.
std::ostream& operator<<(std::ostream& out, const ReadLine& line) {
    return out << line.Number << " [" << line.Text << "] [" << line.Tail << "]"
               << (line.Cut ? " cut" : "") << (line.HasNul ? " nul" : "");
}

// Next refills the same Line object on each call and returns false once the text is used up, so
// every field is copied out before the following call reuses it.
std::vector<ReadLine> AllLines(LineReader& reader) {
    std::vector<ReadLine> lines;
    LineReader::Line line;
    while (reader.Next(line))
        lines.push_back(
            {line.Number, std::string(line.Text), std::string(line.Tail), line.Cut, line.HasNul});
    return lines;
}

struct LinesCase {
    const char* Name;
    std::string Text;
    std::vector<ReadLine> Lines;
};

class Lines : public testing::TestWithParam<LinesCase> {};

TEST_P(Lines, AreTheSameFromMemoryAndFromAStreamInAnyChunks) {
    const LinesCase& c = GetParam();
    // With LineBytes 8 and TailBytes 4, a line over 8 bytes keeps its first 8 bytes as Text and
    // its last 4 as Tail, and is marked Cut.
    const LineLimits limits{.ChunkBytes = 256 * 1024, .LineBytes = 8, .TailBytes = 4};
    LineReader memory(c.Text, limits);
    EXPECT_EQ(AllLines(memory), c.Lines);
    // Chunks of 1 to 12 bytes move the read boundaries across every spot in these short texts,
    // including between a CR and its LF and inside a line being cut, so the lines must not depend
    // on where a read happens to end.
    for (std::size_t chunk = 1; chunk <= 12; ++chunk) {
        std::istringstream stream(c.Text);
        // The stream reader is given the text's size here; the head-and-size test passes nullopt
        // instead.
        LineReader reader(stream, c.Text.size(),
                          {.ChunkBytes = chunk, .LineBytes = 8, .TailBytes = 4});
        EXPECT_EQ(AllLines(reader), c.Lines) << "chunks of " << chunk;
        // Failed reports a read error on the stream; none should arise from a string stream.
        EXPECT_FALSE(reader.Failed());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, Lines,
    testing::Values(
        LinesCase{"Empty", "", {}}, LinesCase{"OneEmptyLine", "\n", {{1, "", "", false, false}}},
        LinesCase{
            "NoEndAtTheEnd", "a\nb", {{1, "a", "", false, false}, {2, "b", "", false, false}}},
        LinesCase{
            "Lf",
            "a\n\nb\n",
            {{1, "a", "", false, false}, {2, "", "", false, false}, {3, "b", "", false, false}}},
        LinesCase{
            "CrLf",
            "a\r\n\r\nb\r\n",
            {{1, "a", "", false, false}, {2, "", "", false, false}, {3, "b", "", false, false}}},
        LinesCase{
            "CrOnly",
            "a\r\rb\r",
            {{1, "a", "", false, false}, {2, "", "", false, false}, {3, "b", "", false, false}}},
        LinesCase{"Mixed",
                  "a\rb\nc\r\nd\n\re",
                  {{1, "a", "", false, false},
                   {2, "b", "", false, false},
                   {3, "c", "", false, false},
                   {4, "d", "", false, false},
                   {5, "", "", false, false},
                   {6, "e", "", false, false}}},
        LinesCase{
            "CrThenCrLf",
            "a\r\r\nb",
            {{1, "a", "", false, false}, {2, "", "", false, false}, {3, "b", "", false, false}}},
        // Over 8 bytes only the first 8 and the last 4 are kept.
        LinesCase{"LongLines",
                  "0123456789abcdef\r\nxy\n012345678\rABCDEFGHIJKLMNOPQRSTUVWXYZ",
                  {{1, "01234567", "cdef", true, false},
                   {2, "xy", "", false, false},
                   {3, "01234567", "5678", true, false},
                   {4, "ABCDEFGH", "WXYZ", true, false}}},
        LinesCase{"ExactlyTheLimit", "01234567\r\n", {{1, "01234567", "", false, false}}},
        LinesCase{"Nul",
                  std::string("a\nb\0c\nd\n0123456789\0abc\n", 23),
                  {{1, "a", "", false, false},
                   {2, std::string("b\0c", 3), "", false, true},
                   {3, "d", "", false, false},
                   {4, "01234567", std::string("\0abc", 4), true, true}}}),
    [](const testing::TestParamInfo<LinesCase>& info) { return info.param.Name; });

TEST(LineReader, GivesTheHeadAndTheSize) {
    const std::string text = std::string(100, 'x') + "\n";
    std::istringstream stream(text);
    LineReader reader(stream, std::nullopt, {.ChunkBytes = 16, .LineBytes = 8, .TailBytes = 4});
    // Head holds 64 bytes here even though reads come 16 at a time and lines are cut at 8, so
    // neither of those limits bounds it.
    EXPECT_EQ(reader.Head(), std::string(64, 'x'));
    // Given nullopt, the stream reader reports no size.
    EXPECT_FALSE(reader.Size());
    // A reader over memory with its default limits knows the whole text, so Head is all of it and
    // Size is its length.
    LineReader memory(std::string_view("ab"));
    EXPECT_EQ(memory.Head(), "ab");
    EXPECT_EQ(memory.Size(), 2u);
}

TEST(BinaryKind, TellsWhatIsNoTextFromItsStart) {
    using namespace std::string_literals;
    // An empty kind means text. A UTF-8 byte order mark, Latin-1 bytes and tab, form feed,
    // vertical tab and CR stay text, while UTF-16 is recognised with or without a byte order mark
    // from its alternating NULs. A NUL or a byte such as 0x01 after a text-looking start makes the
    // head binary data. The s literals keep embedded NULs in the strings.
    const std::pair<std::string, std::string> cases[] = {
        {"# MHz S RI R 50\n1 0.5 0\n", ""},
        {"\xEF\xBB\xBF# MHz\n", ""}, // UTF-8 with a byte order mark is text
        {"! caf\xC3\xA9 \xE9t\xE9\t\f\v\r\n", ""},
        {"\xFF\xFE#\0 \0M\0"s, "UTF-16 text"},
        {"\xFE\xFF\0#\0 "s, "UTF-16 text"},
        {"#\0 \0M\0H\0z\0"s, "UTF-16 text"},
        {"\0#\0 \0M\0H\0z"s, "UTF-16 text"},
        {"\xFF\xFE\0\0#\0\0\0"s, "UTF-32 text"},
        {"\x1F\x8B\x08\0\0\0"s, "gzip-compressed data"},
        {"PK\x03\x04\x14\0"s, "a zip archive"},
        {"BZh91AY&SY", "bzip2-compressed data"},
        {"\xFD"
         "7zXZ\0\0"s,
         "xz-compressed data"},
        {"\x28\xB5\x2F\xFD", "zstd-compressed data"},
        {"7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
        {"%PDF-1.7\n", "a PDF document"},
        {"\x7F"
         "ELF\x02\x01",
         "a program"},
        {"# MHz\n\0\0\0\x01"s, "binary data"},
        {"# MHz \x01\x02 S", "binary data"},
    };
    for (const auto& [head, kind] : cases)
        EXPECT_EQ(BinaryKind(head), kind) << testing::PrintToString(head);
}

} // namespace
} // namespace quarvo::sweep
