#include "tovik_json.h"

#include <cstdio>

namespace tovik {

namespace {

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

void Write(const nlohmann::ordered_json& value, std::string& out) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::object: {
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += "{ ";
            bool first = true;
            for (const auto& [name, member] : value.items()) {
                if (!first) out += ", ";
                first = false;
                WriteString(name, out);
                out += " : ";
                Write(member, out);
            }
            out += " }";
            return;
        }
        case nlohmann::ordered_json::value_t::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += "[ ";
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ", ";
                first = false;
                Write(element, out);
            }
            out += " ]";
            return;
        }
        case nlohmann::ordered_json::value_t::string:
            WriteString(value.get_ref<const std::string&>(), out);
            return;
        default:
            out += value.dump();
    }
}

}  // namespace

std::string WriteJson(const nlohmann::ordered_json& value) {
    std::string out;
    Write(value, out);
    return out;
}

}  // namespace tovik
