#include "log/codepage.h"

#include "calc/regional.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#endif

namespace quarvo {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool IsUtf8CodePage(const std::string& codePage) {
    std::string name;
    for (char c : codePage)
        if (c != '-' && c != '_')
            name += AsciiLower(c);
    return name == "utf8" || name == "cp65001";
}

#ifdef _WIN32

std::string SystemCodePage() {
    const UINT acp = GetACP();
    return acp == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(acp);
}

std::string EncodeForCodePage(const std::string& utf8, const std::string& codePage) {
    if (IsUtf8CodePage(codePage))
        return std::string(ByteOrderMark) + utf8;
    if (utf8.empty())
        return {};
    const UINT target = codePage.rfind("CP", 0) == 0
                            ? static_cast<UINT>(std::strtoul(codePage.c_str() + 2, nullptr, 10))
                            : CP_ACP;
    const int source = static_cast<int>(utf8.size());
    const int wideSize = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), source, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), source, wide.data(), wideSize);
    // Best fit and the code page's default character are the system's standard conversion.
    const int size =
        WideCharToMultiByte(target, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(target, 0, wide.data(), wideSize, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

#else

namespace {

// The user's character-type locale, or the "C" locale when the system does not have it.
class TUserCtype {
public:
    TUserCtype() {
        m_handle = newlocale(LC_CTYPE_MASK, EnvironmentLocaleName("LC_CTYPE").c_str(), locale_t{});
        if (m_handle == locale_t{})
            m_handle = newlocale(LC_CTYPE_MASK, "C", locale_t{});
    }
    ~TUserCtype() {
        if (m_handle != locale_t{})
            freelocale(m_handle);
    }
    TUserCtype(const TUserCtype&) = delete;
    TUserCtype& operator=(const TUserCtype&) = delete;

    locale_t Handle() const { return m_handle; }

private:
    locale_t m_handle{};
};

// Length of the UTF-8 sequence at the start of text; 1 for a byte that begins none.
std::size_t SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0xC2   ? 1
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 1;
    if (length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// Each character that is not ASCII becomes "?"; for a code page iconv does not know.
std::string AsciiOnly(std::string_view text) {
    std::string bytes;
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        bytes += static_cast<unsigned char>(text[0]) < 0x80 ? text[0] : '?';
        text.remove_prefix(length);
    }
    return bytes;
}

// UTF-8 into the code page, with the system's best fit ("//TRANSLIT").
class TConverter {
public:
    explicit TConverter(const std::string& codePage)
        : m_handle(iconv_open((codePage + "//TRANSLIT").c_str(), "UTF-8")) {}
    ~TConverter() {
        if (Open())
            iconv_close(m_handle);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    bool Open() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return m_handle; }

private:
    iconv_t m_handle;
};

// Switches the calling thread to a locale for as long as it lives.
class TThreadLocale {
public:
    explicit TThreadLocale(locale_t locale)
        : m_previous(locale != locale_t{} ? uselocale(locale) : locale_t{}) {}
    ~TThreadLocale() {
        if (m_previous != locale_t{})
            uselocale(m_previous);
    }
    TThreadLocale(const TThreadLocale&) = delete;
    TThreadLocale& operator=(const TThreadLocale&) = delete;

private:
    locale_t m_previous;
};

} // namespace

std::string SystemCodePage() {
    const TUserCtype ctype;
    if (ctype.Handle() == locale_t{})
        return "ANSI_X3.4-1968";
    return nl_langinfo_l(CODESET, ctype.Handle());
}

std::string EncodeForCodePage(const std::string& utf8, const std::string& codePage) {
    if (IsUtf8CodePage(codePage))
        return std::string(ByteOrderMark) + utf8;

    const TConverter converter(codePage);
    if (!converter.Open())
        return AsciiOnly(utf8);

    // glibc takes the transliteration table from the thread's character-type locale.
    const TUserCtype ctype;
    const TThreadLocale useCtype(ctype.Handle());

    std::string bytes;
    // Converts as much as it can; returns how many input bytes are left at a character it
    // cannot convert. Null data finishes a shift sequence of stateful code pages.
    auto convert = [&](const char* data, std::size_t size) {
        char* in = const_cast<char*>(data);
        std::size_t inLeft = size;
        for (;;) {
            char buffer[4096];
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result =
                data != nullptr ? iconv(converter.Handle(), &in, &inLeft, &out, &outLeft)
                                : iconv(converter.Handle(), nullptr, nullptr, &out, &outLeft);
            const int error = errno;
            bytes.append(buffer, out);
            if (result != static_cast<std::size_t>(-1))
                return std::size_t{0};
            if (error != E2BIG)
                return inLeft;
        }
    };

    std::string_view rest = utf8;
    while (!rest.empty()) {
        rest.remove_prefix(rest.size() - convert(rest.data(), rest.size()));
        if (!rest.empty()) {
            // No best fit (EILSEQ), or a sequence cut off at the end (EINVAL).
            convert("?", 1);
            rest.remove_prefix(SequenceLength(rest));
        }
    }
    convert(nullptr, 0);
    return bytes;
}

#endif

} // namespace quarvo
