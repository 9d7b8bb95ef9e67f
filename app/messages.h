// Every message the program gives its user, in one place. Each tells of a
// run that failed.
//
// They go out as these bytes, unconverted, in what the user's terminal
// reads: on Windows the console's code page 850, where the e with acute
// accent is 0x82; on Linux UTF-8, where it is C3 A9.
#pragma once

#include <string_view>

// The argument is missing, or is not two characters long.
constexpr std::string_view kArgumentMessage = "Une valeur hexa comprise entre 00 et FF est requise.";

#ifdef _WIN32
// The page cannot be created.
constexpr std::string_view kCreationMessage =
    "Erreur en cr\x82"
    "ation de fichier";
// The page could not be written whole.
constexpr std::string_view kWriteMessage =
    "Erreur en \x82"
    "criture de fichier";
#else
constexpr std::string_view kCreationMessage =
    "Erreur en cr\xC3\xA9"
    "ation de fichier";
constexpr std::string_view kWriteMessage =
    "Erreur en \xC3\xA9"
    "criture de fichier";
#endif
