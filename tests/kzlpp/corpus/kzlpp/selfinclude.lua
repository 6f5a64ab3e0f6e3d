#include "self.lua"
