namespace App {
  namespace MTD16 {

    static const NameLookupTable nameLookupToplevelTags[] = {
      { "ToplevelTags", 0 }, // Name and type of the lookup table
        { "ModeId",                                      0x1002 }, // Integer
      { 0, 0 },
    };

    static const NameLookupTable nameLookupMode[] = {
      { "Mode", 1 }, // Name and type of the lookup table
        { "OffId",                                       0 },
        { "OnId",                                        1 },
      { 0, 0 },
    };

    static const TagLookupTable tagLookup[] = {
        {    ~0U, nameLookupToplevelTags                   },
        { 0x1002, nameLookupMode                           },
      { 0, 0 },
    };

  }

}
