/*
 * Finds analysers by walking the tty class folder in sysfs and reading the USB vendor and product
 * IDs of each tty's parent USB device. Ports whose IDs match an entry of kAnalyserIds are kept,
 * with a description built from the product, manufacturer and serial attributes. They are sorted
 * by name with the trailing number compared as a number. ChooseAnalyser takes the first and lists
 * the others, or throws NotFound with the accepted IDs.
 */
#include "acquire/discovery.h"

#include "acquire/device_error.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <system_error>
#include <tuple>

namespace quarvo::acquire {

namespace {

// The first line of a sysfs attribute, or empty.
std::string Attribute(const std::filesystem::path& file) {
    // A missing or unreadable file leaves line empty, so absent attributes read as "".
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())) != 0)
        line.pop_back();
    return line;
}

// ttyACM10 after ttyACM2.
std::tuple<std::string, long long, std::string> NaturalKey(const std::string& name) {
    // Splits off the trailing digits, so ttyACM10 gives ("ttyACM", 10, "ttyACM10") and sorts after
    // ttyACM2 with 2.
    std::size_t end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])) != 0)
        --end;
    long long number = -1;
    // With no trailing digits from_chars fails and number stays -1, so a bare name sorts before
    // numbered names with the same prefix.
    std::from_chars(name.data() + end, name.data() + name.size(), number);
    // The full name as the last element breaks ties such as ttyACM2 against ttyACM02.
    return {name.substr(0, end), number, name};
}

} // namespace

std::vector<FoundAnalyser> FindAnalysers(const std::filesystem::path& ttyClass,
                                         const std::filesystem::path& dev) {
    std::vector<std::pair<std::string, FoundAnalyser>> found;
    std::error_code error;
    // With the error_code overload, a folder that can't be read yields no entries, and
    // ChooseAnalyser then throws NotFound.
    for (const auto& entry : std::filesystem::directory_iterator(ttyClass, error)) {
        const std::string name = entry.path().filename().string();
        // The USB device is the parent of the interface the tty's "device" link points to.
        const std::filesystem::path usb = entry.path() / "device" / "..";
        const std::string vendor = Attribute(usb / "idVendor");
        const std::string product = Attribute(usb / "idProduct");
        // Vendor and product must both match the same entry.
        const bool known =
            std::any_of(std::begin(kAnalyserIds), std::end(kAnalyserIds), [&](const UsbId& id) {
                return vendor == id.Vendor && product == id.Product;
            });
        if (!known)
            continue;
        // Product "P", manufacturer "M" and serial "7" give "P (M), serial 7"; each missing part
        // is simply left out.
        std::string description = Attribute(usb / "product");
        if (const std::string maker = Attribute(usb / "manufacturer"); !maker.empty())
            description += (description.empty() ? "" : " ") + ("(" + maker + ")");
        if (const std::string serial = Attribute(usb / "serial"); !serial.empty())
            description += (description.empty() ? "serial " : ", serial ") + serial;
        if (description.empty())
            description = "USB " + vendor + ":" + product;
        // The tty name is kept beside each entry only for sorting and is dropped after it.
        found.push_back({name, {(dev / name).string(), description}});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return NaturalKey(a.first) < NaturalKey(b.first);
    });
    std::vector<FoundAnalyser> analysers;
    for (auto& [name, analyser] : found)
        analysers.push_back(std::move(analyser));
    return analysers;
}

AnalyserChoice ChooseAnalyser(const std::vector<FoundAnalyser>& found) {
    if (found.empty()) {
        std::string ids;
        for (const UsbId& id : kAnalyserIds)
            ids += (ids.empty() ? "" : ", ") + std::string(id.Vendor) + ":" + id.Product;
        throw DeviceError(Fault::NotFound,
                          "no analyser found: no serial port belongs to a USB device " + ids +
                              "; is it plugged in and switched on?");
    }
    AnalyserChoice choice{found.front().Path, {}};
    if (found.size() > 1) {
        // Example with three found: "took A (a) of 3 analysers; the others: B (b), C (c)". With
        // only one, Message stays empty.
        choice.Message = "took " + found.front().Path + " (" + found.front().Description + ") of " +
                         std::to_string(found.size()) + " analysers; the others:";
        for (std::size_t i = 1; i < found.size(); ++i)
            choice.Message +=
                (i > 1 ? ", " : " ") + found[i].Path + " (" + found[i].Description + ")";
    }
    return choice;
}

} // namespace quarvo::acquire
