--[==[ long
comment ]==]
  indented   words   here   


[[long
string]] "str\"ing" 'q'
#ifdef X
#elifdef Y
#elifndef Z
z
#endif
