// TovikTodo, against the service address fixed when it was built.
#include "startup.h"

int main(int argc, char** argv) {
    return tovik::RunProgram(argc, argv, TOVIK_BASE_URL);
}
