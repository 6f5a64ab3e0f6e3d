#ifndef MTD16_ENUMS_H  /* Automagically generated -- do not edit */
#define MTD16_ENUMS_H

namespace MTD16 {

  namespace Type {
    enum T {
      Binary         = 0,
      Integer        = 1,
      Bool           = 2,
      String         = 3,
      Date           = 4,
      Time           = 5,
      DateTime       = 6,
      BitArray       = 7,
      NetworkAddress = 9,

      List           = 12,
      Request        = 13,
      Answer         = 14,
      Message        = 15,

      ExtPoint       = 0x80,
      ExtRect        = 0x81,
      ExtSize        = 0x82,
    };
  }

  namespace Cmd {
    enum T {
      GetStatus                                        = 0xD001,
      Status                                           = 0xE001,

      Event                                            = 0xF005,
    };
  }

  namespace Tag {
    enum T {
      Mode                                             = 0x1002,
      Flags                                            = 0x7003,
    };
  }

  namespace Mode {
    enum T {
      Off                                              = 0,
      On                                               = 1,
      Auto                                             = 2,
    };
    enum C {
      EnumCount = 3
    };
  };

  namespace FlagsBits {
    enum T {
      Ready                                            = 0,
      Error                                            = 3,
      Busy                                             = 9,
    };
  }

  namespace Flags {
    enum T {
      Ready                                            = 0x001,
      Error                                            = 0x008,
      Busy                                             = 0x200,
    };
  }

}

#endif
