// Placeholder until the Linux backend lands.
#include "platform/NativeSystem.h"
