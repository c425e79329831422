# Stands in for a Python lint when CMake found no Python 3: the test fails and says why.
message(FATAL_ERROR "${LINT} cannot run: CMake found no Python 3 interpreter for ${SCRIPT}. "
                    "Install python3 (Debian: apt-get install python3) and configure again.")
