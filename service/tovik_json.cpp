#include "tovik_json.h"

#include <cstdio>

namespace tovik {

namespace {

// The escape of a byte that JSON text cannot hold as it is, or null.
const char* EscapeOf(unsigned char c, char (&spelled)[8]) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            if (c >= 0x20) return nullptr;
            std::snprintf(spelled, sizeof spelled, "\\u%04x", c);
            return spelled;
    }
}

// Runs of bytes that need no escape are appended whole.
void WriteString(const std::string& text, std::string& out) {
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char spelled[8];
        const char* escape = EscapeOf(static_cast<unsigned char>(text[i]), spelled);
        if (!escape) continue;
        out.append(text, plain, i - plain);
        out += escape;
        plain = i + 1;
    }
    out.append(text, plain, std::string::npos);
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
