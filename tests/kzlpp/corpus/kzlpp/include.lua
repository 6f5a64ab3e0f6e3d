!#include "b.lua"
#include <c.lua>
#line 40 "x.lua"
#warning careful
#error stop
t = #t
