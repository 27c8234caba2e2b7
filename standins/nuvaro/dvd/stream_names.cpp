#include "nuvaro/dvd/stream_names.h"

namespace nuvaro::dvd {
namespace {

const struct {
    const char* code;
    const char* name;
} kLanguages[] = {
    {"ar", "Arabic"},     {"bg", "Bulgarian"},  {"ca", "Catalan"},   {"cs", "Czech"},
    {"cy", "Welsh"},      {"da", "Danish"},     {"de", "German"},    {"el", "Greek"},
    {"en", "English"},    {"es", "Spanish"},    {"et", "Estonian"},  {"eu", "Basque"},
    {"fa", "Persian"},    {"fi", "Finnish"},    {"fr", "French"},    {"ga", "Irish"},
    {"gl", "Galician"},   {"he", "Hebrew"},     {"hi", "Hindi"},     {"hr", "Croatian"},
    {"hu", "Hungarian"},  {"id", "Indonesian"}, {"is", "Icelandic"}, {"it", "Italian"},
    {"ja", "Japanese"},   {"ko", "Korean"},     {"la", "Latin"},     {"lt", "Lithuanian"},
    {"lv", "Latvian"},    {"ms", "Malay"},      {"nl", "Dutch"},     {"no", "Norwegian"},
    {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},
    {"sk", "Slovak"},     {"sl", "Slovenian"},  {"sr", "Serbian"},   {"sv", "Swedish"},
    {"ta", "Tamil"},      {"th", "Thai"},       {"tr", "Turkish"},   {"uk", "Ukrainian"},
    {"vi", "Vietnamese"}, {"zh", "Chinese"},
};

const char* codingName(AudioCoding coding) {
    switch (coding) {
    case AudioCoding::Ac3:
        return "AC-3";
    case AudioCoding::Mpeg1:
        return "MPEG";
    case AudioCoding::Mpeg2:
        return "MPEG-2";
    case AudioCoding::Lpcm:
        return "LPCM";
    case AudioCoding::Dts:
        return "DTS";
    case AudioCoding::Other:
        break;
    }
    return "unknown coding";
}

} // namespace

std::string languageName(const std::string& code) {
    for (const auto& language : kLanguages) {
        if (code == language.code) {
            return language.name;
        }
    }
    return code;
}

std::string audioStreamName(const AudioStream& stream, int index) {
    const std::string language = languageName(stream.attributes.language);
    return (language.empty() ? "Audio " + std::to_string(index + 1) : language) + ", " +
           codingName(stream.attributes.coding) + " " + std::to_string(stream.attributes.channels) +
           " ch";
}

std::string subpictureStreamName(const SubpictureStream& stream, int index) {
    const std::string language = languageName(stream.language);
    return language.empty() ? "Subtitle " + std::to_string(index + 1) : language;
}

} // namespace nuvaro::dvd
