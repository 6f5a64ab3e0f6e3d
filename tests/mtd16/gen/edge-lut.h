#ifndef MTD16_LOOKUP_H  /* Automagically generated -- do not edit */
#define MTD16_LOOKUP_H

namespace MTD16 {

  static const NameLookupTable nameLookupToplevelTags[] = {
    { "ToplevelTags", 0 }, // Name and type of the lookup table
    { "Open",                                          0xD010 }, // Request
    { "OpenReply",                                     0xE010 }, // Answer

    { "Ping",                                          0xD011 }, // Request
    { "Pong",                                          0xE012 }, // Answer
    { "Items",                                         0xC001 }, // List

    { "Odd",                                           0xA001 }, // 
    { "Point",                                         0x8012 }, // Int64
    { "Level",                                         0x1003 }, // Integer
    { "end",                                           0x1004 }, // Integer
    { "Sparse",                                        0x1005 }, // Integer
    { "OctalSet",                                      0x1006 }, // Integer
    { "BinarySet",                                     0x1007 }, // Integer
    { "Padded",                                        0x1008 }, // Integer
    { "Wide",                                          0x7009 }, // BitArray
    { "Both",                                          0x700A }, // BitArray
    { "EmptyLists",                                    0x700B }, // BitArray
    { "OnlyComments",                                  0x100C }, // Integer
    { "default",                                       0x100E }, // Integer
    { "Secret",                                        0x300D }, // String
    { 0, 0 },
  };

  static const NameLookupTable nameLookupend[] = {
    { "end", 1 }, // Name and type of the lookup table
    { "nil",                                           0 },
    { "",                                              1 },
    { "",                                              2 },
    { "Three",                                         3 },
    { "",                                              4 },
    { 0, 0 },
  };

  static const NameLookupTable nameLookupSparse[] = {
    { "Sparse", 1 }, // Name and type of the lookup table
    { "A",                                             0x00 },
    { "B",                                             0x02 },
    { 0, 0 },
  };

  static const NameLookupTable nameLookupOctalSet[] = {
    { "OctalSet", 1 }, // Name and type of the lookup table
    { "Eight",                                         0010 },
    { "Fifteen",                                       0017 },
    { 0, 0 },
  };

  static const NameLookupTable nameLookupBinarySet[] = {
    { "BinarySet", 1 }, // Name and type of the lookup table
    { "Five",                                          0b101 },
    { "Nine",                                          0b1001 },
    { 0, 0 },
  };

  static const NameLookupTable nameLookupPadded[] = {
    { "Padded", 1 }, // Name and type of the lookup table
    { "Minus",                                         -5 },
    { "Ten",                                           10 },
    { 0, 0 },
  };

  static const NameLookupTable nameLookupBoth[] = {
    { "Both", 1 }, // Name and type of the lookup table
    { "E0",                                            0 },
    { 0, 0 },
  };

  static const NameLookupTable nameLookupdefault[] = {
    { "default", 1 }, // Name and type of the lookup table
    { "auto",                                          0 },
    { "true",                                          1 },
    { "class",                                         2 },
    { "int",                                           3 },
    { 0, 0 },
  };

  static const NameLookupTable nameLookupWide[] = {
    { "Wide", 2 }, // Name and type of the lookup table
    { "Low",                                           0 },
    { "Top",                                           31 },
    { "Beyond",                                        40 },
    { "HexBit",                                        5 },
    { 0, 0 },
  };

  static const NameLookupTable nameLookupBothBits[] = {
    { "Both", 2 }, // Name and type of the lookup table
    { "B0",                                            0 },
    { "B8",                                            8 },
    { 0, 0 },
  };

  static const TagLookupTable tagLookup[] = {
    {    ~0U, nameLookupToplevelTags                     },
    { 0x1004, nameLookupend                              },
    { 0x1005, nameLookupSparse                           },
    { 0x1006, nameLookupOctalSet                         },
    { 0x1007, nameLookupBinarySet                        },
    { 0x1008, nameLookupPadded                           },
    { 0x7009, nameLookupWide                             },
    { 0x700A, nameLookupBoth                             },
    { 0x700A, nameLookupBothBits                         },
    { 0x100E, nameLookupdefault                          },
    { 0, 0 },
  };

}

#endif
