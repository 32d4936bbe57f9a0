// The failure a service call ends in, for tests that look at its parts.
#pragma once

#include <gtest/gtest.h>

#include "tovik_models.h"

namespace tovik::test {

template <class Call>
ETovikApi CaptureFailure(Call call) {
    try {
        call();
    } catch (const ETovikApi& e) {
        return e;
    }
    ADD_FAILURE() << "the call did not fail";
    return ETovikApi("", "", -1);
}

}  // namespace tovik::test
