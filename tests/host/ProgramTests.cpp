#include "HostFixture.hpp"
