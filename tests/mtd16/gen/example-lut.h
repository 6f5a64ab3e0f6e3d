#ifndef MTD16_LOOKUP_H  /* Automagically generated -- do not edit */
#define MTD16_LOOKUP_H

namespace MTD16 {

  static const NameLookupTable nameLookupToplevelTags[] = {
    { "ToplevelTags", 0 }, // Name and type of the lookup table
    { "GetStatus",                                     0xD001 }, // Request
    { "Status",                                        0xE001 }, // Answer

    { "Event",                                         0xF005 }, // Message

    { "Mode",                                          0x1002 }, // Integer
    { "Flags",                                         0x7003 }, // BitArray
    { 0, 0 },
  };

  static const NameLookupTable nameLookupMode[] = {
    { "Mode", 1 }, // Name and type of the lookup table
    { "Off",                                           0 },
    { "On",                                            1 },
    { "Auto",                                          2 },
    { 0, 0 },
  };

  static const NameLookupTable nameLookupFlags[] = {
    { "Flags", 2 }, // Name and type of the lookup table
    { "Ready",                                         0 },
    { "Error",                                         3 },
    { "Busy",                                          9 },
    { 0, 0 },
  };

  static const TagLookupTable tagLookup[] = {
    {    ~0U, nameLookupToplevelTags                     },
    { 0x1002, nameLookupMode                             },
    { 0x7003, nameLookupFlags                            },
    { 0, 0 },
  };

}

#endif
