// The record readers on arbitrary JSON: any input either fills records or
// fails with a conversion failure.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tovik_models.h"

namespace {

void ReadAll(const nlohmann::json* value) {
    try {
        tovik::ItemFromJson(value);
    } catch (const tovik::EJsonConversion&) {
    }
    try {
        tovik::UserFromJson(value);
    } catch (const tovik::EJsonConversion&) {
    }
    try {
        tovik::RoomFromJson(value);
    } catch (const tovik::EJsonConversion&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!document.is_object()) return 0;
    ReadAll(&document);
    for (const auto& member : document)
        if (member.is_object()) ReadAll(&member);
    return 0;
}
