// What the save tests of every platform share: the texts they save and how they read a failure.
#pragma once

#include "log/samplelog.h"

#include <string>

namespace quarvo::save_test {

inline const std::string Header = "Sample #;fs;Rm;Cm;Lm;Q;fa;C0\r\n";
inline const std::string Bom = "\xEF\xBB\xBF";
inline const std::string Earlier = "earlier content\r\nkept byte for byte\r\n";

inline TSampleLog LogWith(const std::string& text) {
    TSampleLog log;
    log.SetText(text);
    return log;
}

// The message of the failed save, or "no error".
inline std::string SaveError(const TSampleLog& log, const std::string& path) {
    try {
        log.SaveToFile(path);
    } catch (const TFileError& error) {
        return error.what();
    }
    return "no error";
}

} // namespace quarvo::save_test
