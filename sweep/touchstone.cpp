/*
 * Reads a Touchstone file of one or two ports, version 1 or 2.x, into TouchstoneData: frequencies
 * in hertz, complex values, each frequency's line, and notes. ReadTouchstone opens a file or
 * standard input, and TouchstoneParser::Parse strips comments and routes each line to Keyword,
 * OptionLine, ReferenceValues or DataLine. RecordStart, Continuation and TakeValues gather one
 * frequency's values, across lines where the layout allows, until EndRecord converts and stores
 * them. Frequencies that don't increase are checked against one even grid of their printed digits
 * or, in version 1 two-port files, taken as appended noise data. Every fault throws ReadError
 * naming the file and line.
 */
#include "sweep/touchstone.h"

#include "sweep/even_grid.h"
#include "sweep/portable_math.h"
#include "sweep/text.h"
#include "sweep/text_lines.h"
#include "sweep/utf8_path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace quarvo::sweep {
namespace {

// Where the parser stands. Only version 2 keywords move it, so a version 1 file stays in Header
// through all its data. End stops Parse's loop, so nothing after [End] is read.
enum class Section { Header, Information, Network, Noise, End };
// Lower and Upper give a two-port frequency 3 pairs, the off-diagonal one standing for both
// places; Full gives 4.
enum class MatrixFormat { Full, Lower, Upper };

// The most values one frequency's data has: the frequency and four pairs.
constexpr std::size_t kMaxRecordValues = 9;

// A table, as this test runs on every byte of the data.
constexpr auto kBlank = [] {
    // Space, tab, CR, VT and FF; an LF never appears inside a line that LineReader delivers.
    std::array<bool, 256> blank{};
    for (const unsigned char c : {' ', '\t', '\r', '\v', '\f'})
        blank[c] = true;
    return blank;
}();

bool IsBlank(char c) {
    return kBlank[static_cast<unsigned char>(c)];
}

// Strips the kBlank bytes from both ends; an all-blank view becomes empty.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Lowers ASCII letters only, whatever the locale; other bytes, UTF-8 included, pass unchanged.
std::string Lowered(std::string_view s) {
    std::string lowered(s);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// The next token of `rest` and what follows it; false when only blanks are left.
bool NextToken(std::string_view& rest, std::string_view& token) {
    // For "  MHz S" the token is "MHz" and `rest` becomes " S". When the result is false, `token`
    // is left as it was.
    std::size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i]))
        ++i;
    if (i == rest.size())
        return false;
    const std::size_t start = i;
    while (i < rest.size() && !IsBlank(rest[i]))
        ++i;
    token = rest.substr(start, i - start);
    rest.remove_prefix(i);
    return true;
}

// The last token of `rest` and what comes before it.
bool LastToken(std::string_view& rest, std::string_view& token) {
    // For "a b c" the token is "c" and `rest` becomes "a b ", whose trailing blank the next call
    // trims.
    rest = Trim(rest);
    if (rest.empty())
        return false;
    std::size_t i = rest.size();
    while (i > 0 && !IsBlank(rest[i - 1]))
        --i;
    token = rest.substr(i);
    rest = rest.substr(0, i);
    return true;
}

// A token that read as a number, as a message shows it (it holds nothing a terminal acts on).
std::string Shown(std::string_view number) {
    // Cut to 32 bytes with "..." appended. It is not escaped, as every token given to it has
    // already read as a number.
    return number.size() <= 32 ? std::string(number) : std::string(number.substr(0, 32)) + "...";
}

// Any fault other than the two named ones reads as "is not a number". The token is quoted, as it
// may hold anything.
std::string NumberMessage(NumberFault fault, std::string_view token) {
    switch (fault) {
    case NumberFault::OutOfRange:
        return QuotedText(token) + " is beyond the range of numbers that can be read";
    case NumberFault::NotFinite:
        return QuotedText(token) + " is not a finite number";
    case NumberFault::NotANumber:
    case NumberFault::None:
        break;
    }
    return QuotedText(token) + " is not a number";
}

// A frequency or step in a note, in the unit that gives it 1 to 3 digits before the point.
std::string HertzText(double hertz, int digits) {
    // Takes the first unit whose scale the magnitude reaches: 12500 with 3 digits gives "12.5 kHz"
    // and 800 gives "800 Hz". A negative value chooses its unit by its magnitude.
    static constexpr std::pair<double, const char*> kUnits[] = {
        {1e9, " GHz"}, {1e6, " MHz"}, {1e3, " kHz"}};
    for (const auto& [scale, unit] : kUnits)
        if (std::abs(hertz) >= scale)
            return GeneralText(hertz / scale, digits) + unit;
    return GeneralText(hertz, digits) + " Hz";
}

// Any count other than 1 reads as two-port.
const char* PortsText(int ports) {
    return ports == 1 ? "one-port" : "two-port";
}

// A frequency as printed, kept for messages: its first 40 bytes, copied without allocating.
class ShortText {
public:
    // Copies the text so messages can still name a frequency after the line's view is gone, as
    // LineReader's lines last only until the next one. Text longer than 40 bytes is cut. For 13
    // bytes the words copied are bytes 0 to 7 and 5 to 12; the second copy rewrites the overlap
    // with the same bytes.
    void Assign(std::string_view text) {
        m_size = std::min(text.size(), m_bytes.size());
        if (m_size < 8) {
            std::copy_n(text.data(), m_size, m_bytes.data());
            return;
        }
        // Whole words, the last overlapping: no call for a few bytes, as this runs per frequency.
        for (std::size_t i = 0; i + 8 <= m_size; i += 8)
            std::memcpy(m_bytes.data() + i, text.data() + i, 8);
        std::memcpy(m_bytes.data() + m_size - 8, text.data() + m_size - 8, 8);
    }
    std::string_view View() const { return {m_bytes.data(), m_size}; }

private:
    // Left uninitialised; only the first m_size bytes are ever read.
    std::array<char, 40> m_bytes;
    std::size_t m_size = 0;
};

// The values of one data line, read before what they mean is decided.
struct LineValues {
    // One slot beyond the most a frequency has, so a tenth number is still counted and TakeValues
    // reports too many values.
    std::array<double, kMaxRecordValues + 1> Value; // the first Count; not cleared, for speed
    std::size_t Count = 0;                 // numbers read, up to one more than a frequency has
    std::size_t Tokens = 0;                // all the line's tokens
    std::string_view First;                // the first token, as printed
    // The first fault stops the reading of numbers; later tokens are only counted in Tokens.
    NumberFault Fault = NumberFault::None; // of the token after the Count numbers
    std::string_view FaultToken;
};

// Fills `values` from one line whose comment is already removed. For "1.5e6 +0.2 x 3": 1.5e6 reads
// in place; "+0.2" fails from_chars on its sign, so ReadDecimal gives 0.2; "x" sets Fault to
// NotANumber; "3" is only counted. That leaves Count 2 and Tokens 4.
void ReadLineValues(std::string_view content, LineValues& values) {
    const char* p = content.data();
    const char* const end = p + content.size();
    for (;;) {
        while (p != end && IsBlank(*p))
            ++p;
        if (p == end)
            return;
        const char* start = p;
        // Numbers are read only until the first fault, or until Value holds 10.
        const bool wanted = values.Fault == NumberFault::None && values.Count < values.Value.size();
        // Most numbers read in place, their end found by from_chars as this runs for every
        // value; ReadDecimal takes the rest (a '+', a number out of range, a fault).
        if (wanted) {
            double value = 0;
            const auto [ptr, ec] = std::from_chars(p, end, value);
            // from_chars also accepts "inf" and "nan", and it reports an out-of-range value as an
            // error. Both cases go to ReadDecimal, which names the fault or reads a number too
            // small for a double as 0.
            if (ec == std::errc() && (ptr == end || IsBlank(*ptr)) && std::isfinite(value)) {
                if (values.Tokens++ == 0)
                    values.First = std::string_view(start, static_cast<std::size_t>(ptr - start));
                values.Value[values.Count++] = value;
                p = ptr;
                continue;
            }
        }
        while (p != end && !IsBlank(*p))
            ++p;
        const std::string_view token(start, static_cast<std::size_t>(p - start));
        if (values.Tokens++ == 0)
            values.First = token;
        if (!wanted)
            continue;
        double value = 0;
        if (const NumberFault fault = ReadDecimal(token, value); fault != NumberFault::None) {
            values.Fault = fault;
            values.FaultToken = token;
        } else {
            values.Value[values.Count++] = value;
        }
    }
}

// One parser per file and per call of Parse. Its state carries over from line to line, from the
// option line's units to a frequency half read, and Finish settles it at the end.
class TouchstoneParser {
public:
    // `ports` comes from the file's extension, or is 0 to let [Number of Ports] or the first data
    // line decide.
    TouchstoneParser(const std::string& name, int ports) : m_name(name), m_ports(ports) {}

    TouchstoneData Parse(LineReader& lines);

private:
    using KeywordHandler = void (TouchstoneParser::*)(std::string_view rest);
    // Name is compared with the keyword as Keyword lowers it, so it must be written in lower case.
    struct KeywordRule {
        std::string_view Name; // lower case
        KeywordHandler Handler;
    };
    static const KeywordRule kKeywordRules[];

    // m_line is the line being read, so messages name it; FailAt names another line, such as the
    // one where a frequency began.
    [[noreturn]] void Fail(const std::string& what) const { FailAt(m_line, what); }
    [[noreturn]] void FailAt(long long line, const std::string& what) const {
        throw ReadError(m_name + ":" + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void FailTooMany() const {
        Fail("more than " + std::to_string(kMaxFrequencies) +
             " frequencies, more than analysers sweep and more than this reader takes; save a "
             "sweep of fewer points");
    }
    // m_lineBytes is the reader's LineBytes, the most of a line that Parse sees.
    [[noreturn]] void FailLongLine() const {
        Fail("the line goes on for more than " + std::to_string(m_lineBytes) +
             " characters before any comment; a line of a Touchstone file holds a few values");
    }

    double Number(std::string_view token) const;
    int Count(std::string_view text, const char* keyword) const;
    double Reference(std::string_view token, const char* what);
    void Comment(std::string_view comment, std::string_view tail, bool cut);
    void OptionLine(std::string_view line);
    void Keyword(std::string_view line);
    void ReferenceValues(std::string_view values);

    void VersionKeyword(std::string_view rest);
    void PortsKeyword(std::string_view rest);
    void OrderKeyword(std::string_view rest);
    void FrequenciesKeyword(std::string_view rest);
    void NoiseFrequenciesKeyword(std::string_view rest);
    void ReferenceKeyword(std::string_view rest);
    void MatrixFormatKeyword(std::string_view rest);
    void MixedModeKeyword(std::string_view rest);
    void BeginInformationKeyword(std::string_view rest);
    void NetworkDataKeyword(std::string_view rest);
    void NoiseDataKeyword(std::string_view rest);
    void EndKeyword(std::string_view rest);

    void DataLine(std::string_view content);
    void PortsFromFirstLine(const LineValues& values);
    void RecordStart(const LineValues& values);
    void Continuation(const LineValues& values);
    void TakeValues(const LineValues& values);
    void CandidateLine(const LineValues& values);
    void RejectCandidate();
    void StoreFrequency(double frequency, int digits);
    void CheckGrid();
    void ReadOnGrid();
    void EndRecord(const double* record);
    void EndNetwork();
    void Finish();

    // A one-port file has 1 pair, so 3 values with the frequency. A two-port Full file has 4 pairs
    // and 9 values; Lower or Upper has 3 pairs and 7 values.
    std::size_t PairsPerRecord() const {
        const auto ports = static_cast<std::size_t>(m_ports);
        return m_matrixFormat != MatrixFormat::Full ? ports * (ports + 1) / 2 : ports * ports;
    }
    std::size_t ValuesPerRecord() const { return 1 + 2 * PairsPerRecord(); }
    // Version 1 two-port files give a frequency on one line, or 5 values and 4 on the next.
    bool SplitLayout() const { return m_version == 1 && m_ports == 2; }
    // Quotes m_lastText, the frequency being read, and for the split layout names the two layouts
    // allowed.
    std::string TooFew(std::size_t count) const;
    std::string MoreValues() const {
        return "more values than one frequency of a " + std::string(PortsText(m_ports)) +
               " file holds (" + std::to_string(ValuesPerRecord()) + ")";
    }
    // Converts one value pair by the option line's format and, in version 1, turns normalised Z
    // and Y into ohm and siemens.
    Complex Value(double a, double b) const;

    // The file's name as given, or "-", at the front of every message.
    std::string m_name;
    // 0 until the extension, [Number of Ports] or the first data line gives it.
    int m_ports;
    // The line being read, set by Parse for each line and named by Fail.
    long long m_line = 0;
    std::size_t m_lineBytes = 0; // the start of a line that is kept
    // Set after each line with content, so [Version] must stand on the first such line; blank and
    // comment-only lines don't count.
    bool m_sawContent = false;
    // 1, or 2 for both 2.0 and 2.1.
    int m_version = 1;
    Section m_section = Section::Header;

    bool m_sawOption = false;
    // The option line's defaults, each kept unless the line names another: GHz, S-parameters,
    // magnitude and angle, 50 ohm.
    double m_unit = 1e9;
    Parameter m_parameter = Parameter::S;
    DataFormat m_format = DataFormat::MA;
    double m_reference = 50.0;

    // Version 2 keywords.
    bool m_sawPorts = false;
    bool m_order12First = false; // version 1 files always list 21 before 12
    bool m_sawOrder = false;
    // -1 until [Number of Frequencies]; Finish compares it with the frequencies read, 0 Hz points
    // included.
    long long m_declaredFrequencies = -1;
    MatrixFormat m_matrixFormat = MatrixFormat::Full;
    // Ports still owed a value after [Reference]. While it is above 0, Parse sends the following
    // lines to ReferenceValues, and any keyword fails.
    std::size_t m_referencesWanted = 0;
    // The first reference resistance read, which every later one must equal exactly; its text as
    // written is kept for the message.
    std::optional<double> m_firstReference;
    std::string m_firstReferenceText;

    // The frequency being read.
    std::array<double, kMaxRecordValues> m_pending{};
    // Values gathered for the frequency being read, the frequency first; 0 between frequencies.
    std::size_t m_pendingCount = 0;
    long long m_recordLine = 0;      // where it begins
    long long m_pendingLastLine = 0; // the last line that gave it values
    bool m_zeroRecord = false;       // at 0 Hz: read, but left out
    bool m_portsFromFive = false;    // ports unknown, and the first line held 5 values

    // The frequency before (or being read), for the check that they increase and for messages.
    bool m_haveLast = false;
    // In hertz: the last frequency whose record began, or the candidate's once it is rejected.
    double m_lastFrequency = 0;
    ShortText m_lastText;

    // After a frequency that does not increase: printed with too few digits, the frequencies
    // must lie on one even grid.
    bool m_gridNeeded = false;
    // The line and text of the first frequency that didn't increase, used in the messages of
    // CheckGrid and ReadOnGrid.
    long long m_repeatLine = 0;
    std::string m_repeatText; // "\"1.000001e+007\" follows \"1.000001e+007\""
    // Once the grid is needed, each frequency is added here with half its printed resolution as
    // tolerance, and a false return fails the read. ReadOnGrid takes the fitted start and step
    // from it.
    EvenGrid m_grid;
    // The coarsest printed resolution seen, in hertz, for the note that ReadOnGrid adds.
    double m_gridResolution = 0;
    std::vector<std::int16_t> m_digits; // per frequency, LastDigitExponent of its text

    // A version 1 two-port file's 5-value line whose frequency does not increase begins its
    // noise parameters, if every line to the end has that form with increasing frequencies.
    bool m_candidate = false;
    // The candidate line's number, frequency, last-digit exponent and text, with the frequency
    // text before it, kept for RejectCandidate.
    long long m_candidateLine = 0;
    double m_candidateFrequency = 0;
    int m_candidateDigits = 0;
    ShortText m_candidateText, m_candidateBefore;
    // The last frequency of the candidate noise lines; each next one must exceed it.
    double m_noiseLast = 0;
    std::optional<std::pair<long long, std::string>> m_networkFault; // if it is network data

    // 0 Hz frequencies that were read but left out; they are added back where [Number of
    // Frequencies] is checked.
    std::size_t m_zeroPoints = 0;
    TouchstoneData m_data;
};

// [Version] and [End Information] are handled in Keyword before this table is searched.
const TouchstoneParser::KeywordRule TouchstoneParser::kKeywordRules[] = {
    {"[number of ports]", &TouchstoneParser::PortsKeyword},
    {"[two-port data order]", &TouchstoneParser::OrderKeyword},
    {"[number of frequencies]", &TouchstoneParser::FrequenciesKeyword},
    {"[number of noise frequencies]", &TouchstoneParser::NoiseFrequenciesKeyword},
    {"[reference]", &TouchstoneParser::ReferenceKeyword},
    {"[matrix format]", &TouchstoneParser::MatrixFormatKeyword},
    {"[mixed-mode order]", &TouchstoneParser::MixedModeKeyword},
    {"[begin information]", &TouchstoneParser::BeginInformationKeyword},
    {"[network data]", &TouchstoneParser::NetworkDataKeyword},
    {"[noise data]", &TouchstoneParser::NoiseDataKeyword},
    {"[end]", &TouchstoneParser::EndKeyword},
};

// Throws on any fault, so callers always get a finite number.
double TouchstoneParser::Number(std::string_view token) const {
    double value = 0;
    if (const NumberFault fault = ReadDecimal(token, value); fault != NumberFault::None)
        Fail(NumberMessage(fault, token));
    return value;
}

// The whole trimmed text must be an int of at least 1: "3" passes, while "3.0", "0", "-2" and a
// value beyond int fail.
int TouchstoneParser::Count(std::string_view text, const char* keyword) const {
    text = Trim(text);
    int count = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || count < 1)
        Fail(std::string(keyword) + " needs a whole number of at least 1, not " + QuotedText(text));
    return count;
}

// One port's reference resistance from the option line or [Reference]; all ports must share one.
double TouchstoneParser::Reference(std::string_view token, const char* what) {
    // A parenthesis or a j marks a complex impedance, such as "(50+10j)", which is refused with
    // its own message before it is read.
    if (token.find_first_of("()jJ") != std::string_view::npos)
        Fail("the reference impedance " + QuotedText(token) +
             " is complex; only a real reference resistance can be read");
    const double value = Number(token);
    if (value <= 0)
        Fail(std::string(what) + " must be above 0 ohm, not " + QuotedText(token));
    // Compared as numbers, so "50" and "50.0" agree.
    if (m_firstReference && value != *m_firstReference)
        Fail("the ports have different reference resistances (" + m_firstReferenceText + ", " +
             Shown(token) + "); only files with one reference for all ports can be read");
    if (!m_firstReference) {
        m_firstReference = value;
        m_firstReferenceText = Shown(token);
    }
    return value;
}

// Simulators that don't renormalise write each frequency's port impedances into a comment. Data
// against any other impedance than the option line's would give a wrong crystal impedance.
void TouchstoneParser::Comment(std::string_view comment, std::string_view tail, bool cut) {
    // Case is ignored in the prefix. With one port and R 50, "Port Impedance 50 0" passes and
    // "Port Impedance 75 0" fails. A comment with fewer than two numbers per port, or whose last
    // tokens aren't numbers, passes unchecked.
    comment = Trim(comment);
    constexpr std::string_view kPortImpedance = "port impedance";
    if (comment.size() < kPortImpedance.size() ||
        Lowered(comment.substr(0, kPortImpedance.size())) != kPortImpedance)
        return;
    std::string_view values = comment.substr(kPortImpedance.size());
    if (cut) {
        // Only the end of a long comment is kept; its first token may be a piece of one.
        values = tail;
        while (!values.empty() && !IsBlank(values.front()))
            values.remove_prefix(1);
    }
    // The last real and imaginary part of each port.
    const std::size_t wanted = 2 * static_cast<std::size_t>(std::max(m_ports, 1));
    // Parse refuses more than two ports before any line is read, so at most 4 tokens are wanted.
    // While the ports are still unknown, one port's pair is checked.
    std::array<std::string_view, 4> tokens;
    // Taken from the end backwards, so tokens[0] is the first of the last `wanted` tokens.
    for (std::size_t i = wanted; i > 0; --i)
        if (!LastToken(values, tokens[i - 1]))
            return;
    for (std::size_t i = 0; i < wanted; i += 2) {
        double re = 0, im = 0;
        if (ReadDecimal(tokens[i], re) != NumberFault::None ||
            ReadDecimal(tokens[i + 1], im) != NumberFault::None)
            return;
        if (re != m_reference || im != 0)
            Fail("the S-parameters are against the port impedance this comment gives (real " +
                 Shown(tokens[i]) + ", imaginary " + Shown(tokens[i + 1]) +
                 " ohm), not against the option line's reference resistance: export them "
                 "renormalised to one real reference, such as 50 ohm");
    }
}

void TouchstoneParser::OptionLine(std::string_view line) {
    if (m_sawOption)
        return; // the format has later option lines ignored
    // In version 2 the section leaves Header at [Network Data]. In version 1, data needs an option
    // line first, so any later one was already ignored above.
    if (m_section != Section::Header)
        Fail("the option line comes after the network data has begun");
    m_sawOption = true;
    bool sawUnit = false, sawParameter = false, sawFormat = false, sawReference = false;
    // Each kind of option may appear once on the line.
    const auto once = [this](bool& seen, std::string_view what) {
        if (seen)
            Fail("the option line names its " + std::string(what) + " twice");
        seen = true;
    };
    // Skips the '#'.
    std::string_view rest = line.substr(1), original;
    while (NextToken(rest, original)) {
        // At most 8 bytes are lowered, which keeps the copy short; a longer token falls through to
        // the unknown-option failure.
        const std::string token = Lowered(original.substr(0, 8));
        if (original.size() > 8) {
            // No option is that long.
        } else if (token == "hz" || token == "khz" || token == "mhz" || token == "ghz") {
            once(sawUnit, "frequency unit");
            m_unit = token == "hz" ? 1.0 : token == "khz" ? 1e3 : token == "mhz" ? 1e6 : 1e9;
            continue;
        } else if (token == "s" || token == "y" || token == "z") {
            once(sawParameter, "parameter");
            m_parameter = token == "s" ? Parameter::S : token == "y" ? Parameter::Y : Parameter::Z;
            continue;
        } else if (token == "h" || token == "g") {
            Fail(std::string(token == "h" ? "H" : "G") +
                 "-parameters don't give a crystal's impedance; save S-, Z- or Y-parameters");
        } else if (token == "ri" || token == "ma" || token == "db") {
            once(sawFormat, "format");
            m_format = token == "ri"   ? DataFormat::RI
                       : token == "ma" ? DataFormat::MA
                                       : DataFormat::DB;
            continue;
        } else if (token == "r") {
            once(sawReference, "reference resistance");
            std::string_view value;
            if (!NextToken(rest, value))
                Fail("the option R lacks its reference resistance, such as \"R 50\"");
            m_reference = Reference(value, "the reference resistance");
            // Version 2.1 writers may give one per port: "R 50 50".
            for (std::string_view after = rest, next; NextToken(after, next); rest = after) {
                if (std::string_view("0123456789.+-(").find(next.front()) == std::string_view::npos)
                    break;
                Reference(next, "the reference resistance");
            }
            continue;
        }
        Fail("unknown option " + QuotedText(original) +
             "; the option line takes a frequency unit (Hz, kHz, MHz, GHz), a parameter "
             "(S, Y, Z), a format (RI, MA, DB) and R with the reference resistance");
    }
}

void TouchstoneParser::Keyword(std::string_view line) {
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        Fail("a keyword lacks its closing ']'");
    // Lowered over at most 64 bytes, more than any known keyword needs, so a long keyword is
    // refused as unknown without being copied whole.
    const std::string keyword = Lowered(line.substr(0, std::min<std::size_t>(close + 1, 64)));
    const std::string_view rest = Trim(line.substr(close + 1));
    const std::string_view shown = line.substr(0, close + 1);

    // A keyword while [Reference] still owes values ends them too soon.
    if (m_referencesWanted > 0)
        Fail("[Reference] has fewer values than ports");
    // Inside [Begin Information] every keyword but [End Information] is skipped; that one returns
    // to Header.
    if (m_section == Section::Information) {
        if (keyword == "[end information]")
            m_section = Section::Header;
        return;
    }
    if (keyword == "[version]") {
        VersionKeyword(rest);
        return;
    }
    // Version 1 files know only [Version], which must come first and switches the file to version
    // 2.
    if (m_version == 1)
        Fail("the keyword " + QuotedText(shown) +
             " belongs to version 2.0 files, which begin with [Version] 2.0");
    // In the noise data only [End] matters; in the network data only [Noise Data] and [End] may
    // follow.
    if (m_section == Section::Noise) {
        if (keyword != "[end]")
            return;
    } else if (m_section == Section::Network && keyword != "[noise data]" && keyword != "[end]") {
        Fail("the keyword " + QuotedText(shown) + " comes after the network data has begun");
    }
    for (const KeywordRule& rule : kKeywordRules) {
        if (keyword == rule.Name) {
            (this->*rule.Handler)(rest);
            return;
        }
    }
    Fail("unknown keyword " + QuotedText(shown));
}

void TouchstoneParser::VersionKeyword(std::string_view rest) {
    // m_sawContent is still false only on the first line with content.
    if (m_sawContent)
        Fail("[Version] must be the first keyword, before the option line");
    // Compared exactly, so "2" and "2.00" are refused.
    if (rest != "2.0" && rest != "2.1")
        Fail("version " + QuotedText(rest) + " is not one this reader knows (2.0, 2.1)");
    m_version = 2;
}

void TouchstoneParser::PortsKeyword(std::string_view rest) {
    const int ports = Count(rest, "[Number of Ports]");
    if (ports > 2)
        Fail("a file of " + std::to_string(ports) +
             " ports; only one- and two-port files can be read");
    // A nonzero m_ports already came from the extension or an earlier keyword.
    if (m_ports != 0 && ports != m_ports)
        Fail("[Number of Ports] says " + std::to_string(ports) + ", the file's extension " +
             std::to_string(m_ports));
    m_ports = ports;
    m_sawPorts = true;
}

void TouchstoneParser::OrderKeyword(std::string_view rest) {
    // Case matters here, unlike in the keyword names.
    if (rest == "12_21")
        m_order12First = true;
    else if (rest == "21_12")
        m_order12First = false;
    else
        Fail("[Two-Port Data Order] takes 12_21 or 21_12, not " + QuotedText(rest));
    m_sawOrder = true;
}

void TouchstoneParser::FrequenciesKeyword(std::string_view rest) {
    m_declaredFrequencies = Count(rest, "[Number of Frequencies]");
}

void TouchstoneParser::NoiseFrequenciesKeyword(std::string_view rest) {
    // Checked for form only, as the noise data is skipped.
    Count(rest, "[Number of Noise Frequencies]");
}

void TouchstoneParser::ReferenceKeyword(std::string_view rest) {
    if (!m_sawPorts)
        Fail("[Reference] comes before [Number of Ports]");
    // The count of values comes from [Number of Ports]. The option line's R is dropped as the
    // value to match, so these set m_reference anew, and values still owed are taken from the
    // following lines.
    m_referencesWanted = static_cast<std::size_t>(m_ports);
    m_firstReference.reset(); // these override the option line's
    ReferenceValues(rest);
}

void TouchstoneParser::MatrixFormatKeyword(std::string_view rest) {
    // Compared without regard to case; text of more than 8 bytes never matches.
    const std::string format = Lowered(rest.substr(0, 8));
    if (rest.size() <= 8 && format == "full")
        m_matrixFormat = MatrixFormat::Full;
    else if (rest.size() <= 8 && format == "lower")
        m_matrixFormat = MatrixFormat::Lower;
    else if (rest.size() <= 8 && format == "upper")
        m_matrixFormat = MatrixFormat::Upper;
    else
        Fail("[Matrix Format] takes Full, Lower or Upper, not " + QuotedText(rest));
}

void TouchstoneParser::MixedModeKeyword(std::string_view) {
    Fail("mixed-mode data can't be read; save single-ended S-parameters");
}

void TouchstoneParser::BeginInformationKeyword(std::string_view) {
    m_section = Section::Information;
}

// Checks that what version 2 requires came before any data is read.
void TouchstoneParser::NetworkDataKeyword(std::string_view) {
    if (!m_sawOption)
        Fail("[Network Data] comes before the option line");
    if (!m_sawPorts)
        Fail("[Network Data] comes before [Number of Ports], which version 2.0 requires");
    if (m_ports == 2 && !m_sawOrder)
        Fail("a two-port file needs [Two-Port Data Order] before [Network Data]");
    if (m_declaredFrequencies < 0)
        Fail("[Network Data] comes before [Number of Frequencies], which version 2.0 requires");
    m_section = Section::Network;
}

void TouchstoneParser::NoiseDataKeyword(std::string_view) {
    if (m_section != Section::Network)
        Fail("[Noise Data] comes before [Network Data]");
    // A frequency still half read when the noise data begins fails here.
    EndNetwork();
    m_section = Section::Noise;
}

void TouchstoneParser::EndKeyword(std::string_view) {
    EndNetwork();
    m_section = Section::End;
}

void TouchstoneParser::ReferenceValues(std::string_view values) {
    std::string_view token;
    while (NextToken(values, token)) {
        if (m_referencesWanted == 0)
            Fail("[Reference] has more values than ports");
        // All must equal the first, so the last one read is the shared reference.
        m_reference = Reference(token, "a reference resistance");
        --m_referencesWanted;
    }
}

Complex TouchstoneParser::Value(double a, double b) const {
    // The same bits on every system, not the C library's sin, cos and pow.
    Complex value;
    switch (m_format) {
    case DataFormat::RI:
        value = {a, b};
        break;
    // `a` is the magnitude and `b` the angle in degrees.
    case DataFormat::MA: {
        const portable::TSinCos angle = portable::SinCosDegrees(b);
        value = {a * angle.Cos, a * angle.Sin};
        break;
    }
    case DataFormat::DB: {
        // The magnitude comes from decibels through FromDecibels, and the angle as in MA.
        const double magnitude = portable::FromDecibels(a);
        const portable::TSinCos angle = portable::SinCosDegrees(b);
        value = {magnitude * angle.Cos, magnitude * angle.Sin};
        break;
    }
    }
    // Version 1 files give Z and Y normalised to the reference; version 2 files don't.
    if (m_version == 1 && m_parameter == Parameter::Z)
        value *= m_reference;
    else if (m_version == 1 && m_parameter == Parameter::Y)
        value /= m_reference;
    return value;
}

std::string TouchstoneParser::TooFew(std::size_t count) const {
    std::string text = "the frequency " + QuotedText(m_lastText.View()) + " has " +
                       std::to_string(count) + " of the " + std::to_string(ValuesPerRecord()) +
                       " values a frequency of a " + PortsText(m_ports) + " file holds";
    if (SplitLayout())
        text += ", all on one line or 5 on it and 4 on the next";
    return text;
}

void TouchstoneParser::DataLine(std::string_view content) {
    // Version 1 files never reach these sections; their noise data is told apart by the candidate
    // logic below.
    if (m_section == Section::Noise || m_section == Section::End)
        return;
    if (!m_sawOption)
        Fail("data before the option line; a file gives its units first, such as \"# MHz S RI R "
             "50\"");
    if (m_version == 2 && m_section != Section::Network)
        Fail("data before [Network Data]");
    LineValues values;
    ReadLineValues(content, values);
    // While a candidate is open, each data line decides whether it holds.
    if (m_candidate) {
        CandidateLine(values);
        return;
    }
    // Reached only when neither the extension nor [Number of Ports] gave the ports.
    if (m_ports == 0)
        PortsFromFirstLine(values);
    // Checked on every line once the ports are known.
    if (m_parameter != Parameter::S && m_ports != 1)
        Fail("a two-port file of Z- or Y-parameters; only S-parameters are read from two-port "
             "files");
    if (m_pendingCount == 0)
        RecordStart(values);
    else
        Continuation(values);
}

// No extension to tell: the first frequency's values do.
void TouchstoneParser::PortsFromFirstLine(const LineValues& values) {
    // Counts tokens, not numbers read, so a faulty value still counts. 3 means one-port, 9 a whole
    // two-port frequency, and 5 the first half of version 1's split layout.
    if (values.Tokens == 3) {
        m_ports = 1;
    } else if (values.Tokens == 9 || values.Tokens == 5) {
        m_ports = 2;
        m_portsFromFive = values.Tokens == 5;
    } else {
        Fail("can't tell a one-port from a two-port file by this line's " +
             std::to_string(values.Tokens) + " values; name the file .s1p or .s2p");
    }
}

void TouchstoneParser::RecordStart(const LineValues& values) {
    // A line here has at least one token, so a Count of 0 means its first token failed to read.
    if (values.Count == 0)
        Fail(NumberMessage(values.Fault, values.FaultToken));
    const std::string_view text = values.First;
    // The unit can push a large value out of range: 1e300 in GHz is infinite.
    const double frequency = values.Value[0] * m_unit;
    if (!std::isfinite(frequency))
        Fail("the frequency " + QuotedText(text) + " is beyond the range of numbers");
    if (frequency < 0)
        Fail("the frequency " + QuotedText(text) + " is negative");
    m_recordLine = m_pendingLastLine = m_line;
    m_zeroRecord = false;

    // A frequency that doesn't increase is not yet an error. The file may print too few digits or,
    // in the split layout, be starting its noise parameters.
    if (m_haveLast && frequency <= m_lastFrequency) {
        // Noise parameters need 5 clean values and a frequency above 0.
        if (SplitLayout() && values.Tokens == 5 && values.Fault == NumberFault::None &&
            frequency > 0) {
            // Perhaps the noise parameters; held back until their form is known.
            m_candidate = true;
            m_candidateLine = m_line;
            m_candidateFrequency = m_noiseLast = frequency;
            m_candidateDigits = LastDigitExponent(text);
            m_candidateText.Assign(text);
            m_candidateBefore = m_lastText;
            m_networkFault.reset();
            TakeValues(values);
            return;
        }
        // A 0 Hz frequency here follows one at least as high, which rounding can't explain.
        if (frequency == 0)
            Fail("the frequency " + QuotedText(text) + " follows " + QuotedText(m_lastText.View()) +
                 "; frequencies must increase");
        // Only the first repeat is recorded; CheckGrid catches any later ones.
        if (!m_gridNeeded) {
            m_gridNeeded = true;
            m_repeatLine = m_line;
            m_repeatText = QuotedText(text) + " follows " + QuotedText(m_lastText.View());
        }
    }
    m_haveLast = true;
    m_lastFrequency = frequency;
    m_lastText.Assign(text);
    // Reachable only for the first frequency, since 0 Hz after any other fails above. Its values
    // are still read and checked, then dropped in EndRecord.
    if (frequency == 0) {
        // A point at DC, as some analysers put first: no part of a crystal's resonance.
        m_zeroRecord = true;
        ++m_zeroPoints;
        m_data.Notes.push_back(
            {"zero-frequency", "the point at 0 Hz on line " + std::to_string(m_line) +
                                   " is left out, as a crystal's impedance at DC tells nothing "
                                   "of its resonance"});
    } else {
        StoreFrequency(frequency, LastDigitExponent(text));
    }
    TakeValues(values);
}

// `digits`: the power of ten of its last printed digit.
inline void TouchstoneParser::StoreFrequency(double frequency, int digits) {
    // Only stored frequencies count toward the limit, so 0 Hz points don't.
    if (m_data.Frequency.size() >= kMaxFrequencies)
        FailTooMany();
    m_data.Frequency.push_back(frequency);
    // Lines are clamped to the int range of TouchstoneData::Line, and digits to the int16 range of
    // m_digits.
    m_data.Line.push_back(static_cast<int>(std::min<long long>(m_line, INT32_MAX)));
    m_digits.push_back(static_cast<std::int16_t>(std::clamp(digits, -30000, 30000)));
    // Once the grid is needed it is checked with each new frequency, so a failure names the first
    // line that doesn't fit.
    if (m_gridNeeded)
        CheckGrid();
}

// Every frequency so far, rounded to the digits printed, must lie on one even grid.
void TouchstoneParser::CheckGrid() {
    double exponentUnit = 0;
    int exponent = std::numeric_limits<int>::min();
    // Starts at the first frequency the grid lacks: on the first call that is every frequency so
    // far, and later just the new one.
    for (std::size_t i = m_grid.Size(); i < m_data.Frequency.size(); ++i) {
        if (m_digits[i] != exponent) {
            exponent = m_digits[i];
            // PowerOfTen is called only when the exponent changes. In Hz, "1.000001e+007" has
            // exponent 1, so its resolution is 10 Hz and it may lie 5 Hz off the grid. The cap at
            // 1e300 keeps the product finite.
            exponentUnit = std::min(PowerOfTen(exponent) * m_unit, 1e300);
        }
        m_gridResolution = std::max(m_gridResolution, exponentUnit);
        if (m_grid.Add(m_data.Frequency[i], exponentUnit / 2))
            continue;
        // When the failing frequency is the first repeat itself, the plain message says so.
        if (m_data.Line[i] == m_repeatLine)
            FailAt(m_data.Line[i], "the frequency " + m_repeatText + "; frequencies must increase");
        FailAt(m_data.Line[i],
               "no even sweep, rounded to the digits printed, gives the frequencies up to this "
               "line, so where " +
                   m_repeatText + " on line " + std::to_string(m_repeatLine) +
                   " they don't increase; frequencies must increase");
    }
}

// Takes the line's values into the frequency being read.
void TouchstoneParser::TakeValues(const LineValues& values) {
    // Too many values is reported before a faulty one. A fault still fails the read when there are
    // fewer values, as the frequency can't be completed.
    const std::size_t room = ValuesPerRecord() - m_pendingCount;
    const std::size_t count = values.Count;
    if (count > room)
        Fail(MoreValues());
    if (values.Fault != NumberFault::None)
        Fail(NumberMessage(values.Fault, values.FaultToken));
    // Recorded before any return, so a frequency left half read is reported at the last line that
    // gave it values.
    m_pendingLastLine = m_line;
    // A whole frequency on one line is converted straight from the line's values, without a copy
    // into m_pending.
    if (count == room && m_pendingCount == 0) {
        EndRecord(values.Value.data()); // the whole frequency on one line
        return;
    }
    std::copy_n(values.Value.begin(), count,
                m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingCount));
    m_pendingCount += count;
    if (m_pendingCount == ValuesPerRecord()) {
        EndRecord(m_pending.data());
        return;
    }
    // What may follow on the next line.
    if (m_version == 1 && m_ports == 1)
        Fail(TooFew(m_pendingCount));
    // The split layout may break a frequency only after its 5th value; a version 1 one-port
    // frequency has already failed above unless it fit one line.
    if (SplitLayout() && m_pendingCount != 5)
        Fail(TooFew(m_pendingCount));
    // With the frequency first, whole pairs leave an odd count: a version 2 two-port line "1e9 0.1
    // 0.2 0.3" leaves 4 and fails.
    if (m_version == 2 && m_pendingCount % 2 == 0)
        Fail(TooFew(m_pendingCount) + "; a line ends after a whole pair of values");
}

void TouchstoneParser::Continuation(const LineValues& values) {
    // While the ports were guessed from a 5-value first line, the line after it must hold the
    // other 4. m_portsFromFive lasts only until that first record ends.
    if (m_portsFromFive && m_data.Frequency.size() <= 1 && values.Tokens != 4)
        Fail("can't tell a one-port from a two-port file: line " + std::to_string(m_recordLine) +
             " holds 5 values, which begin a two-port frequency "
             "only when the next line holds its other 4; this one holds " +
             std::to_string(values.Tokens) + "; name the file .s1p or .s2p");
    // Lines go on after whole pairs, so an odd count begins the next frequency.
    if (m_version == 2 && values.Tokens % 2 == 1)
        FailAt(m_pendingLastLine, TooFew(m_pendingCount));
    // The candidate was read through TakeValues, so these values join its 5.
    TakeValues(values);
}

void TouchstoneParser::CandidateLine(const LineValues& values) {
    // A line whose first token failed counts as frequency 0, which never exceeds m_noiseLast.
    const double frequency = values.Count > 0 ? values.Value[0] * m_unit : 0;
    if (values.Tokens == 5 && values.Count == 5 && std::isfinite(frequency) &&
        frequency > m_noiseLast) {
        m_noiseLast = frequency;
        if (!m_networkFault) // as network data, the 5 values beside the 5 before are too many
            m_networkFault.emplace(m_line, MoreValues());
        return;
    }
    // Not noise parameters: the line before began a frequency of the network data.
    RejectCandidate();
    // If a 5-value line followed the candidate, that line was where the network data had too many
    // values.
    if (m_networkFault)
        FailAt(m_networkFault->first, m_networkFault->second);
    // With no such line, the current line continues the candidate's frequency, whose 5 values
    // TakeValues already took.
    Continuation(values);
}

void TouchstoneParser::RejectCandidate() {
    m_candidate = false;
    // The candidate's frequency didn't increase, so the grid applies from it onwards.
    if (!m_gridNeeded) {
        m_gridNeeded = true;
        m_repeatLine = m_candidateLine;
        m_repeatText =
            QuotedText(m_candidateText.View()) + " follows " + QuotedText(m_candidateBefore.View());
    }
    const long long line = m_line;
    // m_line points at the candidate's line while storing, so its Line entry and any failure name
    // that line.
    m_line = m_candidateLine;
    StoreFrequency(m_candidateFrequency, m_candidateDigits);
    m_line = line;
    m_lastFrequency = m_candidateFrequency;
    m_lastText = m_candidateText;
}

// `record`: the frequency's values, the frequency first.
void TouchstoneParser::EndRecord(const double* record) {
    // Reads pair k from the values after the frequency. A result made infinite by the format or
    // the version 1 scaling fails at the record's first line.
    const auto pair = [this, record](std::size_t k) {
        const Complex value = Value(record[1 + 2 * k], record[2 + 2 * k]);
        if (!std::isfinite(value.real()) || !std::isfinite(value.imag()))
            FailAt(m_recordLine, "a value of this frequency is beyond the range of numbers");
        return value;
    };
    // Cleared first, so the next data line starts a new frequency.
    m_pendingCount = 0;
    m_portsFromFive = false;
    if (m_ports == 1) {
        const Complex value = pair(0);
        if (!m_zeroRecord)
            m_data.Values.push_back(value);
        return;
    }
    // Stored row-major: 11, 12, 21, 22. m_order12First decides which of the two middle pairs is
    // 12.
    std::array<Complex, 4> matrix{};
    if (m_matrixFormat != MatrixFormat::Full) {
        matrix[0] = pair(0);
        // The single off-diagonal pair of Lower or Upper fills both places.
        matrix[2] = matrix[1] = pair(1);
        matrix[3] = pair(2);
    } else {
        matrix[0] = pair(0);
        matrix[m_order12First ? 1 : 2] = pair(1);
        matrix[m_order12First ? 2 : 1] = pair(2);
        matrix[3] = pair(3);
    }
    // A 0 Hz record was converted for its checks but is not stored.
    if (!m_zeroRecord)
        for (const Complex& value : matrix)
            m_data.Values.push_back(value);
}

// The network data ends (a keyword, the end of the file): no frequency may be left half read.
void TouchstoneParser::EndNetwork() {
    if (m_candidate) {
        // Noise parameters to the end, as version 1 two-port files append them.
        m_candidate = false;
        m_pendingCount = 0;
    }
    // Reported at the last line that gave the frequency values.
    if (m_pendingCount > 0)
        FailAt(m_pendingLastLine, TooFew(m_pendingCount));
}

void TouchstoneParser::ReadOnGrid() {
    // Each frequency becomes Start + i · Step: with Start 10 MHz and Step 1 kHz, the 3rd (i = 2)
    // becomes 10.002 MHz.
    const EvenGrid::Grid grid = m_grid.Fitted();
    for (std::size_t i = 0; i < m_data.Frequency.size(); ++i) {
        const double frequency = grid.Start + static_cast<double>(i) * grid.Step;
        // A step too small to change the sum at that frequency gives two equal values, which this
        // refuses.
        if (i > 0 && !(frequency > m_data.Frequency[i - 1]))
            FailAt(m_data.Line[i], "the frequency " + m_repeatText +
                                       "; frequencies must increase, and those printed lie on a "
                                       "grid too fine to be told apart");
        m_data.Frequency[i] = frequency;
    }
    m_data.Notes.push_back(
        {"rounded-frequencies", "frequencies are printed to " + HertzText(m_gridResolution, 3) +
                                    " on a step of " + HertzText(grid.Step, 2) +
                                    ": read on the even grid from " + FrequencyText(grid.Start) +
                                    " in steps of " + HertzText(grid.Step, 6)});
}

void TouchstoneParser::Finish() {
    m_line = std::max(m_line, 1LL);
    if (m_section == Section::Information)
        Fail("[Begin Information] has no [End Information]");
    if (m_referencesWanted > 0)
        Fail("[Reference] has fewer values than ports");
    EndNetwork();
    if (m_data.Frequency.empty())
        Fail("no network data");
    // 0 Hz points were left out of Frequency but still count as data the file declared.
    const std::size_t read = m_data.Frequency.size() + m_zeroPoints;
    if (m_version == 2 && static_cast<std::size_t>(m_declaredFrequencies) != read)
        Fail("[Number of Frequencies] says " + std::to_string(m_declaredFrequencies) +
             ", the network data has " + std::to_string(read));
    // The grid is fitted last, once every frequency is read.
    if (m_gridNeeded)
        ReadOnGrid();
    m_data.Ports = m_ports;
    m_data.parameter = m_parameter;
    m_data.ReferenceOhm = m_reference;
    m_data.Format = m_format;
}

TouchstoneData TouchstoneParser::Parse(LineReader& lines) {
    m_lineBytes = lines.Limits().LineBytes;
    // An extension such as .s4p is refused before any line is read.
    if (m_ports > 2) {
        m_line = 1;
        Fail("a file of " + std::to_string(m_ports) +
             " ports; only one- and two-port files can be read");
    }
    // Checked on the first bytes, before any line, so a packed or UTF-16 file gets a message of
    // its own.
    if (const std::string kind = BinaryKind(lines.Head()); !kind.empty()) {
        m_line = 1;
        const bool text = kind.find("text") != std::string::npos;
        const bool packed = kind.find("compressed") != std::string::npos ||
                            kind.find("archive") != std::string::npos;
        Fail("not a text Touchstone file: it looks like " + kind +
             (text     ? "; save it as ASCII or UTF-8"
              : packed ? "; unpack it first"
                       : ""));
    }
    LineReader::Line line;
    bool reserved = false;
    // Stops at [End] without reading the rest, or when the lines run out.
    while (m_section != Section::End && lines.Next(line)) {
        m_line = line.Number;
        if (line.HasNul)
            Fail("not a text Touchstone file: this line holds a NUL byte, as binary files do");
        std::string_view text = line.Text;
        // A UTF-8 byte order mark is dropped from the first line only.
        if (m_line == 1 && text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);

        bool cut = line.Cut;
        // Everything after the first '!' is a comment. The part before it lies inside the kept
        // start, so it is whole and no longer cut.
        if (const std::size_t bang = text.find('!'); bang != std::string_view::npos) {
            // Port-impedance comments are checked only once the option line has given the
            // reference.
            if (m_sawOption)
                Comment(text.substr(bang + 1), line.Tail, line.Cut);
            text = text.substr(0, bang);
            cut = false;
        } else if (cut) {
            // The kept start may end inside a token.
            while (!text.empty() && !IsBlank(text.back()))
                text.remove_suffix(1);
        }
        text = Trim(text);
        if (text.empty()) {
            // A long line with nothing readable before its cut is too long, except in sections
            // whose lines are skipped anyway.
            if (cut && m_section != Section::Information && m_section != Section::Noise)
                FailLongLine();
            continue;
        }
        // Inside information and noise sections only keywords matter.
        if (m_section == Section::Information || m_section == Section::Noise) {
            if (text.front() == '[')
                Keyword(text);
            continue;
        }
        if (cut) {
            // Its faults come first, if the kept start shows any.
            if (text.front() != '[' && text.front() != '#' && m_referencesWanted == 0 &&
                m_ports != 0)
                DataLine(text);
            // A cut line always fails, after any fault its kept start shows.
            FailLongLine();
        }
        // While [Reference] still owes values, lines that aren't keywords hold them.
        if (m_referencesWanted > 0 && text.front() != '[') {
            ReferenceValues(text);
        } else if (text.front() == '[') {
            Keyword(text);
        } else if (text.front() == '#') {
            OptionLine(text);
        } else {
            DataLine(text);
            if (!reserved && m_ports > 0) {
                // Where the size is known, room for as many frequencies as the text can hold,
                // so the vectors never move; only what is written takes memory.
                reserved = true;
                // Each value takes at least 2 bytes, a digit and a separator, so a 1,000,000-byte
                // two-port file bounds 1,000,000 / 18 + 1 = 55,556 frequencies. With the size
                // unknown the bound is 1.
                const std::uint64_t bound = lines.Size().value_or(0) / (2 * ValuesPerRecord()) + 1;
                const auto room =
                    static_cast<std::size_t>(std::min<std::uint64_t>(bound, kMaxFrequencies));
                m_data.Frequency.reserve(room);
                m_data.Line.reserve(room);
                m_digits.reserve(room);
                // m_ports squared values per frequency: 1 for one-port, 4 for two-port.
                m_data.Values.reserve(room * static_cast<std::size_t>(m_ports * m_ports));
            }
        }
        m_sawContent = true;
    }
    // Tells a read error apart from the end of the stream.
    if (lines.Failed())
        throw ReadError(m_name + ": can't be read: " + std::strerror(errno));
    Finish();
    return std::move(m_data);
}

// .s1p, .s2p, ...: the number of ports; any other name leaves it to the data.
int PortsFromExtension(const std::string& path) {
    // ".S2P" lowers to ".s2p", whose digits "2" give 2 ports; ".sp", ".sxp" and other names give
    // 0.
    const std::string extension = Lowered(Utf8Text(Utf8Path(path).extension()));
    if (extension.size() < 4 || extension[1] != 's' || extension.back() != 'p')
        return 0;
    const std::string_view digits = std::string_view(extension).substr(2, extension.size() - 3);
    int ports = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ports);
    return ec == std::errc() && ptr == digits.data() + digits.size() && ports > 0 ? ports : 0;
}

} // namespace

// `ports` is what an extension would give, or 0 to let the data decide.
TouchstoneData ParseTouchstone(std::string_view text, const std::string& name, int ports) {
    LineReader lines(text);
    return TouchstoneParser(name, ports).Parse(lines);
}

TouchstoneData ParseTouchstone(LineReader& lines, const std::string& name, int ports) {
    return TouchstoneParser(name, ports).Parse(lines);
}

TouchstoneData ReadTouchstone(const std::string& path) {
    // "-" reads standard input, with no extension to give the ports and no size to reserve by.
    if (path == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY); // no CR LF to LF, no end at a Ctrl-Z
#endif
        std::cin.clear(); // an end met before, by whatever read it last
        LineReader lines(std::cin, std::nullopt);
        return ParseTouchstone(lines, path, 0);
    }
    const std::filesystem::path location = Utf8Path(path);
    std::error_code error;
    // A folder is refused by name before any attempt to open it.
    if (std::filesystem::is_directory(location, error))
        throw ReadError(path + ": is a folder, not a sweep file");
    // Opened in binary mode, so CR LF reaches LineReader, which handles every line end itself.
    std::ifstream file(location, std::ios::binary);
    if (!file)
        throw ReadError(path + ": can't be opened: " + std::strerror(errno));
    std::optional<std::uint64_t> size;
    // When the size can't be had it stays unknown, which only limits the room reserved.
    if (const auto bytes = std::filesystem::file_size(location, error); !error)
        size = bytes;
    LineReader lines(file, size);
    return ParseTouchstone(lines, path, PortsFromExtension(path));
}

} // namespace quarvo::sweep
