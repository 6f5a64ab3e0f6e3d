#define A A
#define B C
#define C B
A B C
#define A0 x
#define A1 A0 A0
#define A2 A1 A1
#define A3 A2 A2
A3
#define F(x) F(x) x
F(F(1))
