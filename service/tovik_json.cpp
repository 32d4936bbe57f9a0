/*
 * Turns a JSON value into text by walking it depth first and appending each piece to one output
 * string. Objects and arrays share a routine that handles brackets and separators and calls back
 * into the walk for each element, so the recursion goes as deep as the value nests. Strings and
 * member names go through one escaping routine, also offered on its own to callers that build text
 * by hand.
 */
#include "tovik_json.h"

#include <cstdio>

namespace tovik {

namespace {

// Reads the text as unsigned bytes: with a signed char, UTF-8 bytes from 0x80 up would be negative
// and pass the test for control characters.
void WriteString(const std::string& text, std::string& out) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void Write(const nlohmann::ordered_json& value, std::string& out);

// "{}" or "[]" when empty, else "{ a, b }" / "[ a, b ]" with each element
// written by `writeOne`.
template <class WriteOne>
void WriteContainer(const nlohmann::ordered_json& value, char open, char close, std::string& out, WriteOne writeOne) {
    out += open;
    if (value.empty()) {
        out += close;
        return;
    }
    out += ' ';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        writeOne(it);
    }
    out += ' ';
    out += close;
}

void Write(const nlohmann::ordered_json& value, std::string& out) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::object:
            // Member names exist only on an object's iterator, so arrays need a callback of their
            // own.
            WriteContainer(value, '{', '}', out, [&out](auto it) {
                WriteString(it.key(), out);
                out += " : ";
                Write(it.value(), out);
            });
            return;
        case nlohmann::ordered_json::value_t::array:
            WriteContainer(value, '[', ']', out, [&out](auto it) { Write(*it, out); });
            return;
        case nlohmann::ordered_json::value_t::string:
            WriteString(value.get_ref<const std::string&>(), out);
            return;
        default:
            // Null, booleans and numbers hold no separators to space out, so the library's own
            // text serves.
            out += value.dump();
    }
}

}  // namespace

std::string WriteJson(const nlohmann::ordered_json& value) {
    std::string out;
    Write(value, out);
    return out;
}

void AppendJsonString(const std::string& text, std::string& out) {
    WriteString(text, out);
}

}  // namespace tovik
