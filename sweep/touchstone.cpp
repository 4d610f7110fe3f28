#include "sweep/touchstone.h"

#include "sweep/portable_math.h"
#include "sweep/utf8_path.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace quarvo::sweep {
namespace {

enum class Section { Header, Information, Network, Noise, End };
enum class MatrixFormat { Full, Lower, Upper };

// A table, as this test runs on every byte of the file.
constexpr auto kBlank = [] {
    std::array<bool, 256> blank{};
    for (const unsigned char c : {' ', '\t', '\r', '\v', '\f'})
        blank[c] = true;
    return blank;
}();

bool IsBlank(char c) {
    return kBlank[static_cast<unsigned char>(c)];
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string Lowered(std::string_view s) {
    std::string lowered(s);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// Splits at blanks into `tokens`, which is reused from line to line.
void Split(std::string_view s, std::vector<std::string_view>& tokens) {
    tokens.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        const std::size_t start = i;
        while (i < s.size() && !IsBlank(s[i]))
            ++i;
        if (i > start)
            tokens.push_back(s.substr(start, i - start));
    }
}

// A token as quoted in a message: short, and without bytes a terminal would act on.
std::string Quoted(std::string_view token) {
    std::string text = "\"";
    for (std::size_t i = 0; i < token.size() && i < 24; ++i)
        text += static_cast<unsigned char>(token[i]) < 0x20 ? '?' : token[i];
    if (token.size() > 24)
        text += "...";
    return text + "\"";
}

enum class NumberFault { None, NotANumber, OutOfRange, NotFinite };

// One decimal number in the C locale's syntax; a leading '+' is allowed, as writers use it.
NumberFault ReadNumber(std::string_view token, double& value) {
    if (token.size() > 1 && token[0] == '+' && token[1] != '+' && token[1] != '-')
        token.remove_prefix(1);
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    if (ec == std::errc::result_out_of_range && ptr == end)
        return NumberFault::OutOfRange;
    if (ec != std::errc() || ptr != end)
        return NumberFault::NotANumber;
    return std::isfinite(value) ? NumberFault::None : NumberFault::NotFinite;
}

const char* PortsText(int ports) {
    return ports == 1 ? "one-port" : "two-port";
}

class TouchstoneParser {
public:
    TouchstoneParser(const std::string& name, int ports) : m_name(name), m_ports(ports) {}

    TouchstoneData Parse(std::string_view text);

private:
    [[noreturn]] void Fail(const std::string& what) const { FailAt(m_line, what); }
    [[noreturn]] void FailAt(int line, const std::string& what) const {
        throw ReadError(m_name + ":" + std::to_string(line) + ": " + what);
    }

    double Number(std::string_view token) const;
    int Count(std::string_view text, const char* keyword) const;
    void Comment(std::string_view comment);
    void OptionLine(std::string_view line);
    void Keyword(std::string_view line);
    void ReferenceValues(const std::vector<std::string_view>& tokens);
    bool NextNumber(std::string_view& rest, double& value, std::string_view& token) const;
    void DataLine(std::string_view line);
    void EndRecord();
    void Finish();
    int PairsPerRecord() const {
        if (m_matrixFormat != MatrixFormat::Full)
            return m_ports * (m_ports + 1) / 2;
        return m_ports * m_ports;
    }
    Complex Value(double a, double b) const;

    std::string m_name;
    int m_ports;
    int m_line = 0;
    bool m_sawContent = false;
    int m_version = 1;
    Section m_section = Section::Header;

    bool m_sawOption = false;
    double m_unit = 1e9;
    Parameter m_parameter = Parameter::S;
    DataFormat m_format = DataFormat::MA;
    double m_reference = 50.0;

    // Version 2.0 keywords.
    bool m_sawPorts = false;
    bool m_order12First = false; // version 1 files always list 21 before 12
    bool m_sawOrder = false;
    int m_declaredFrequencies = -1;
    MatrixFormat m_matrixFormat = MatrixFormat::Full;
    std::size_t m_referencesWanted = 0;
    std::vector<double> m_references;

    std::vector<double> m_pending; // the values read so far of the current frequency
    int m_recordLine = 0;
    std::string_view m_lastFrequencyText; // in the text, which outlives the parse
    TouchstoneData m_data;
};

double TouchstoneParser::Number(std::string_view token) const {
    double value = 0;
    switch (ReadNumber(token, value)) {
    case NumberFault::None:
        return value;
    case NumberFault::NotANumber:
        Fail(Quoted(token) + " is not a number");
    case NumberFault::OutOfRange:
        Fail(Quoted(token) + " is beyond the range of numbers that can be read");
    case NumberFault::NotFinite:
        Fail(Quoted(token) + " is not a finite number");
    }
    return value;
}

int TouchstoneParser::Count(std::string_view text, const char* keyword) const {
    text = Trim(text);
    int count = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || count < 1)
        Fail(std::string(keyword) + " needs a whole number of at least 1, not " + Quoted(text));
    return count;
}

// Simulators that don't renormalise write each frequency's port impedances into a comment. Data
// against any other impedance than the option line's would give a wrong crystal impedance.
void TouchstoneParser::Comment(std::string_view comment) {
    comment = Trim(comment);
    constexpr std::string_view kPortImpedance = "port impedance";
    if (comment.size() < kPortImpedance.size() ||
        Lowered(comment.substr(0, kPortImpedance.size())) != kPortImpedance)
        return;
    std::vector<std::string_view> tokens;
    Split(comment.substr(kPortImpedance.size()), tokens);
    const std::size_t ports = m_ports > 0 ? static_cast<std::size_t>(m_ports) : 1;
    if (tokens.size() < 2 * ports)
        return;
    tokens.erase(tokens.begin(), tokens.end() - static_cast<std::ptrdiff_t>(2 * ports));
    for (std::size_t i = 0; i < tokens.size(); i += 2) {
        double re = 0, im = 0;
        if (ReadNumber(tokens[i], re) != NumberFault::None ||
            ReadNumber(tokens[i + 1], im) != NumberFault::None)
            return;
        if (re != m_reference || im != 0)
            Fail("the S-parameters are against the port impedance this comment gives (real " +
                 std::string(tokens[i]) + ", imaginary " + std::string(tokens[i + 1]) +
                 " ohm), not against the option line's reference resistance: export them "
                 "renormalised to one real reference, such as 50 ohm");
    }
}

void TouchstoneParser::OptionLine(std::string_view line) {
    if (m_sawOption)
        return; // the format has later option lines ignored
    if (m_section != Section::Header)
        Fail("the option line comes after the network data has begun");
    m_sawOption = true;
    std::vector<std::string_view> tokens;
    Split(line.substr(1), tokens);
    bool sawUnit = false, sawParameter = false, sawFormat = false, sawReference = false;
    const auto once = [this](bool& seen, std::string_view token) {
        if (seen)
            Fail("the option line names its " + std::string(token) + " twice");
        seen = true;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string token = Lowered(tokens[i]);
        if (token == "hz" || token == "khz" || token == "mhz" || token == "ghz") {
            once(sawUnit, "frequency unit");
            m_unit = token == "hz" ? 1.0 : token == "khz" ? 1e3 : token == "mhz" ? 1e6 : 1e9;
        } else if (token == "s" || token == "y" || token == "z") {
            once(sawParameter, "parameter");
            m_parameter = token == "s" ? Parameter::S : token == "y" ? Parameter::Y : Parameter::Z;
        } else if (token == "h" || token == "g") {
            Fail(std::string(token == "h" ? "H" : "G") +
                 "-parameters don't give a crystal's impedance; save S-, Z- or Y-parameters");
        } else if (token == "ri" || token == "ma" || token == "db") {
            once(sawFormat, "format");
            m_format = token == "ri"   ? DataFormat::RI
                       : token == "ma" ? DataFormat::MA
                                       : DataFormat::DB;
        } else if (token == "r") {
            once(sawReference, "reference resistance");
            if (i + 1 == tokens.size())
                Fail("the option R lacks its reference resistance, such as \"R 50\"");
            const std::string_view value = tokens[++i];
            if (value.find_first_of("()jJ") != std::string_view::npos)
                Fail("the reference impedance " + Quoted(value) +
                     " is complex; only a real reference resistance can be read");
            m_reference = Number(value);
            if (m_reference <= 0)
                Fail("the reference resistance must be above 0 ohm, not " + Quoted(value));
        } else {
            Fail("unknown option " + Quoted(tokens[i]) +
                 "; the option line takes a frequency unit (Hz, kHz, MHz, GHz), a parameter "
                 "(S, Y, Z), a format (RI, MA, DB) and R with the reference resistance");
        }
    }
}

void TouchstoneParser::Keyword(std::string_view line) {
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        Fail("a keyword lacks its closing ']'");
    const std::string keyword = Lowered(line.substr(0, close + 1));
    const std::string_view rest = Trim(line.substr(close + 1));
    const std::string shown(line.substr(0, close + 1));

    if (m_referencesWanted > 0)
        Fail("[Reference] has fewer values than ports");
    if (m_section == Section::Information) {
        if (keyword == "[end information]")
            m_section = Section::Header;
        return;
    }
    if (keyword == "[version]") {
        if (m_sawContent)
            Fail("[Version] must be the first keyword, before the option line");
        if (rest != "2.0" && rest != "2.1")
            Fail("version " + Quoted(rest) + " is not one this reader knows (2.0, 2.1)");
        m_version = 2;
        m_sawContent = true;
        return;
    }
    if (m_version == 1)
        Fail("the keyword " + Quoted(shown) +
             " belongs to version 2.0 files, which begin with [Version] 2.0");
    if (m_section == Section::Noise) {
        if (keyword != "[end]")
            return;
    } else if (m_section == Section::Network && keyword != "[noise data]" && keyword != "[end]") {
        Fail("the keyword " + Quoted(shown) + " comes after the network data has begun");
    }

    if (keyword == "[number of ports]") {
        const int ports = Count(rest, "[Number of Ports]");
        if (ports > 2)
            Fail("a file of " + std::to_string(ports) +
                 " ports; only one- and two-port files can be read");
        if (m_ports != 0 && ports != m_ports)
            Fail("[Number of Ports] says " + std::to_string(ports) + ", the file's extension " +
                 std::to_string(m_ports));
        m_ports = ports;
        m_sawPorts = true;
    } else if (keyword == "[two-port data order]") {
        if (rest == "12_21")
            m_order12First = true;
        else if (rest == "21_12")
            m_order12First = false;
        else
            Fail("[Two-Port Data Order] takes 12_21 or 21_12, not " + Quoted(rest));
        m_sawOrder = true;
    } else if (keyword == "[number of frequencies]") {
        m_declaredFrequencies = Count(rest, "[Number of Frequencies]");
    } else if (keyword == "[number of noise frequencies]") {
        Count(rest, "[Number of Noise Frequencies]");
    } else if (keyword == "[reference]") {
        if (!m_sawPorts)
            Fail("[Reference] comes before [Number of Ports]");
        m_referencesWanted = static_cast<std::size_t>(m_ports);
        std::vector<std::string_view> tokens;
        Split(rest, tokens);
        ReferenceValues(tokens);
    } else if (keyword == "[matrix format]") {
        const std::string format = Lowered(rest);
        if (format == "full")
            m_matrixFormat = MatrixFormat::Full;
        else if (format == "lower")
            m_matrixFormat = MatrixFormat::Lower;
        else if (format == "upper")
            m_matrixFormat = MatrixFormat::Upper;
        else
            Fail("[Matrix Format] takes Full, Lower or Upper, not " + Quoted(rest));
    } else if (keyword == "[mixed-mode order]") {
        Fail("mixed-mode data can't be read; save single-ended S-parameters");
    } else if (keyword == "[begin information]") {
        m_section = Section::Information;
    } else if (keyword == "[network data]") {
        if (!m_sawOption)
            Fail("[Network Data] comes before the option line");
        if (!m_sawPorts)
            Fail("[Network Data] comes before [Number of Ports], which version 2.0 requires");
        if (m_ports == 2 && !m_sawOrder)
            Fail("a two-port file needs [Two-Port Data Order] before [Network Data]");
        if (m_declaredFrequencies < 0)
            Fail("[Network Data] comes before [Number of Frequencies], which version 2.0 "
                 "requires");
        if (m_referencesWanted > 0)
            Fail("[Reference] has fewer values than ports");
        m_section = Section::Network;
    } else if (keyword == "[noise data]") {
        if (m_section != Section::Network)
            Fail("[Noise Data] comes before [Network Data]");
        EndRecord();
        m_section = Section::Noise;
    } else if (keyword == "[end]") {
        EndRecord();
        m_section = Section::End;
    } else {
        Fail("unknown keyword " + Quoted(shown));
    }
}

void TouchstoneParser::ReferenceValues(const std::vector<std::string_view>& tokens) {
    for (const std::string_view token : tokens) {
        if (m_referencesWanted == 0)
            Fail("[Reference] has more values than ports");
        if (token.find_first_of("()jJ") != std::string_view::npos)
            Fail("the reference impedance " + Quoted(token) +
                 " is complex; only a real reference resistance can be read");
        const double value = Number(token);
        if (value <= 0)
            Fail("a reference resistance must be above 0 ohm, not " + Quoted(token));
        if (!m_references.empty() && value != m_references.front())
            Fail("the ports have different reference resistances (" + std::string(tokens.front()) +
                 ", " + std::string(token) +
                 "); only files with one reference for all ports can be read");
        m_references.push_back(value);
        --m_referencesWanted;
    }
    if (!m_references.empty())
        m_reference = m_references.front();
}

Complex TouchstoneParser::Value(double a, double b) const {
    // The same bits on every system, not the C library's sin, cos and pow.
    Complex value;
    switch (m_format) {
    case DataFormat::RI:
        value = {a, b};
        break;
    case DataFormat::MA: {
        const portable::TSinCos angle = portable::SinCosDegrees(b);
        value = {a * angle.Cos, a * angle.Sin};
        break;
    }
    case DataFormat::DB: {
        const double magnitude = portable::FromDecibels(a);
        const portable::TSinCos angle = portable::SinCosDegrees(b);
        value = {magnitude * angle.Cos, magnitude * angle.Sin};
        break;
    }
    }
    // Version 1 files give Z and Y normalised to the reference; version 2.0 files don't.
    if (m_version == 1 && m_parameter == Parameter::Z)
        value *= m_reference;
    else if (m_version == 1 && m_parameter == Parameter::Y)
        value /= m_reference;
    return value;
}

// Reads the number at the start of `rest` after any blanks and moves past it; false at the end of
// the line. Parses in place, as this runs for every value of the file.
bool TouchstoneParser::NextNumber(std::string_view& rest, double& value,
                                  std::string_view& token) const {
    std::size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i]))
        ++i;
    if (i == rest.size())
        return false;
    const char* start = rest.data() + i;
    const char* end = rest.data() + rest.size();
    const char* digits = start;
    if (end - start > 1 && *start == '+' && start[1] != '+' && start[1] != '-')
        ++digits;
    const auto [ptr, ec] = std::from_chars(digits, end, value);
    if (ec == std::errc() && (ptr == end || IsBlank(*ptr)) && std::isfinite(value)) {
        token = std::string_view(start, static_cast<std::size_t>(ptr - start));
        rest = std::string_view(ptr, static_cast<std::size_t>(end - ptr));
        return true;
    }
    const char* tokenEnd = start;
    while (tokenEnd != end && !IsBlank(*tokenEnd))
        ++tokenEnd;
    // Number says what is wrong with the token.
    const std::string_view bad(start, static_cast<std::size_t>(tokenEnd - start));
    Number(bad);
    Fail(Quoted(bad) + " is not a number");
}

void TouchstoneParser::DataLine(std::string_view line) {
    if (m_section == Section::Noise || m_section == Section::End)
        return;
    if (!m_sawOption)
        Fail("data before the option line; a file gives its units first, such as \"# MHz S RI R "
             "50\"");
    if (m_version == 2 && m_section != Section::Network)
        Fail("data before [Network Data]");
    if (m_ports == 0) {
        // No extension to tell: one frequency's values on its first line do.
        std::vector<std::string_view> tokens;
        Split(line, tokens);
        if (tokens.size() == 3)
            m_ports = 1;
        else if (tokens.size() == 9)
            m_ports = 2;
        else
            Fail("can't tell a one-port from a two-port file by this line's " +
                 std::to_string(tokens.size()) + " values; name the file .s1p or .s2p");
    }
    if (m_parameter != Parameter::S && m_ports != 1)
        Fail("a two-port file of Z- or Y-parameters; only S-parameters are read from two-port "
             "files");

    const std::size_t perRecord = 1 + 2 * static_cast<std::size_t>(PairsPerRecord());
    std::string_view rest = line, token;
    double value = 0;
    if (m_pending.empty()) {
        NextNumber(rest, value, token);
        const double frequency = value * m_unit;
        if (!std::isfinite(frequency))
            Fail("the frequency " + Quoted(token) + " is beyond the range of numbers");
        if (frequency < 0)
            Fail("the frequency " + Quoted(token) + " is negative");
        if (!m_data.Frequency.empty() && frequency <= m_data.Frequency.back()) {
            // Version 1 two-port files append the noise parameters, five to a line, starting
            // at a frequency not above the last one of the network data.
            std::vector<std::string_view> tokens;
            Split(line, tokens);
            if (m_version == 1 && m_ports == 2 && tokens.size() == 5) {
                m_section = Section::Noise;
                return;
            }
            Fail("the frequency " + Quoted(token) + " follows " + Quoted(m_lastFrequencyText) +
                 "; frequencies must increase");
        }
        m_lastFrequencyText = token;
        m_recordLine = m_line;
        m_pending.push_back(frequency);
    }
    while (NextNumber(rest, value, token)) {
        m_pending.push_back(value);
        if (m_pending.size() == perRecord) {
            if (!Trim(rest).empty())
                Fail("more values than one frequency of a " + std::string(PortsText(m_ports)) +
                     " file holds (" + std::to_string(perRecord) + ")");
            EndRecord();
        }
    }
}

void TouchstoneParser::EndRecord() {
    if (m_pending.empty())
        return;
    const std::size_t perRecord = 1 + 2 * static_cast<std::size_t>(PairsPerRecord());
    if (m_pending.size() != perRecord) {
        Fail("the frequency on line " + std::to_string(m_recordLine) + " has " +
             std::to_string(m_pending.size()) + " of the " + std::to_string(perRecord) +
             " values a frequency of a " + PortsText(m_ports) + " file holds");
    }
    std::array<Complex, 4> matrix{};
    const auto pair = [this](std::size_t k) {
        const Complex value = Value(m_pending[1 + 2 * k], m_pending[2 + 2 * k]);
        if (!std::isfinite(value.real()) || !std::isfinite(value.imag()))
            FailAt(m_recordLine, "a value of this frequency is beyond the range of numbers");
        return value;
    };
    if (m_ports == 1) {
        matrix[0] = pair(0);
    } else if (m_matrixFormat == MatrixFormat::Lower) {
        matrix[0] = pair(0);
        matrix[2] = matrix[1] = pair(1);
        matrix[3] = pair(2);
    } else if (m_matrixFormat == MatrixFormat::Upper) {
        matrix[0] = pair(0);
        matrix[1] = matrix[2] = pair(1);
        matrix[3] = pair(2);
    } else {
        matrix[0] = pair(0);
        matrix[m_order12First ? 1 : 2] = pair(1);
        matrix[m_order12First ? 2 : 1] = pair(2);
        matrix[3] = pair(3);
    }
    m_data.Frequency.push_back(m_pending[0]);
    m_data.Matrix.push_back(matrix);
    m_data.Line.push_back(m_recordLine);
    m_pending.clear();
}

void TouchstoneParser::Finish() {
    m_line = std::max(m_line, 1);
    if (m_section == Section::Information)
        Fail("[Begin Information] has no [End Information]");
    if (m_referencesWanted > 0)
        Fail("[Reference] has fewer values than ports");
    EndRecord();
    if (m_data.Frequency.empty())
        Fail("no network data");
    if (m_version == 2 &&
        static_cast<std::size_t>(m_declaredFrequencies) != m_data.Frequency.size())
        Fail("[Number of Frequencies] says " + std::to_string(m_declaredFrequencies) +
             ", the network data has " + std::to_string(m_data.Frequency.size()));
    m_data.Ports = m_ports;
    m_data.parameter = m_parameter;
    m_data.ReferenceOhm = m_reference;
    m_data.Format = m_format;
}

TouchstoneData TouchstoneParser::Parse(std::string_view text) {
    if (m_ports > 2) {
        m_line = 1;
        Fail("a file of " + std::to_string(m_ports) +
             " ports; only one- and two-port files can be read");
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // At most one frequency a line: room for all, so the vectors never move.
    std::size_t lines = 1;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', at + 1))
        ++lines;
    m_data.Frequency.reserve(lines);
    m_data.Matrix.reserve(lines);
    m_data.Line.reserve(lines);
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (start < text.size() && m_section != Section::End) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++m_line;

        const std::size_t bang = line.find('!');
        if (bang != std::string_view::npos) {
            if (m_sawOption)
                Comment(line.substr(bang + 1));
            line = line.substr(0, bang);
        }
        line = Trim(line);
        if (line.empty())
            continue;

        if (m_referencesWanted > 0 && line.front() != '[') {
            Split(line, tokens);
            ReferenceValues(tokens);
            continue;
        }
        if (line.front() == '[') {
            Keyword(line);
        } else if (m_section == Section::Information || m_section == Section::Noise) {
            continue;
        } else if (line.front() == '#') {
            OptionLine(line);
        } else {
            DataLine(line);
        }
        m_sawContent = true;
    }
    Finish();
    return std::move(m_data);
}

} // namespace

TouchstoneData ParseTouchstone(std::string_view text, const std::string& name, int ports) {
    return TouchstoneParser(name, ports).Parse(text);
}

TouchstoneData ReadTouchstone(const std::string& path) {
    const std::filesystem::path location = Utf8Path(path);
    std::error_code error;
    if (std::filesystem::is_directory(location, error))
        throw ReadError(path + ": is a folder, not a sweep file");
    std::ifstream file(location, std::ios::binary);
    if (!file)
        throw ReadError(path + ": can't be opened: " + std::strerror(errno));
    // Room for the whole file first, so it is read without the string moving.
    std::string contents;
    if (const auto size = std::filesystem::file_size(location, error); !error)
        contents.reserve(static_cast<std::size_t>(size));
    char buffer[1 << 16];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
        contents.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (file.bad())
        throw ReadError(path + ": can't be read: " + std::strerror(errno));

    // .s1p, .s2p, ...: the number of ports; any other name leaves it to the data.
    int ports = 0;
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string extension = Lowered(std::string_view(path).substr(dot + 1));
        if (extension.size() >= 3 && extension.front() == 's' && extension.back() == 'p') {
            const std::string_view digits =
                std::string_view(extension).substr(1, extension.size() - 2);
            int value = 0;
            const auto [ptr, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (ec == std::errc() && ptr == digits.data() + digits.size() && value > 0)
                ports = value;
        }
    }
    return ParseTouchstone(contents, path, ports);
}

} // namespace quarvo::sweep
