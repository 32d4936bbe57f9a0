// What reading an answer gave, for comparing two ways of reading it: its
// records, or its failure.
#pragma once

#include <cstdint>
#include <string>

#include "tovik_api.h"
#include "tovik_models.h"

namespace tovik {

struct TAnswerOutcome {
    std::string Failure;  // "malformed", the conversion failure's message, or the call's failure
    TApiUser User;
    int32_t Count = -1;
    TTodoItems Tasks;
    TChatRoom Room;
    bool operator==(const TAnswerOutcome&) const = default;
};

// Runs `read`, which returns false for a text that is not an answer.
template <class Read>
TAnswerOutcome OutcomeOf(Read&& read) {
    TAnswerOutcome outcome;
    try {
        if (!read(outcome)) outcome.Failure = "malformed";
    } catch (const ETovikApi& failure) {
        outcome.Failure = failure.Code + " " + std::to_string(failure.HttpStatus) + " " + failure.what();
    } catch (const EJsonConversion& failure) {
        outcome.Failure = failure.what();
    }
    return outcome;
}

}  // namespace tovik
