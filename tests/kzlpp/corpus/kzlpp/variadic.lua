@#define LOG(fmt, ...) print(fmt, __VA_ARGS__)
LOG("a", 1, 2)
LOG("b")
#define S(x) #x
S(q)
#define P(a,b) a ## b
P(1, 2)
#if 1
open
