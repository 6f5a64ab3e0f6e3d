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
      Open                                             = 0xD010,
      OpenReply                                        = 0xE010,

      Ping                                             = 0xD011,
      Pong                                             = 0xE012,
      Items                                            = 0xC001,
    };
  }

  namespace Tag {
    enum T {
      Odd                                              = 0xA001,
      Point                                            = 0x8012,
      Level                                            = 0x1003,
      end                                              = 0x1004,
      Sparse                                           = 0x1005,
      OctalSet                                         = 0x1006,
      BinarySet                                        = 0x1007,
      Padded                                           = 0x1008,
      Wide                                             = 0x7009,
      Both                                             = 0x700A,
      EmptyLists                                       = 0x700B,
      OnlyComments                                     = 0x100C,
      default_                                         = 0x100E,
      Secret                                           = 0x300D,
    };
  }

  namespace end {
    enum T {
      nil                                              = 0,
      Three                                            = 3,
    };
    enum C {
      EnumCount = 5
    };
  };

  namespace Sparse {
    enum T {
      A                                                = 0x00,
      B                                                = 0x02,
    };
  };

  namespace OctalSet {
    enum T {
      Eight                                            = 0010,
      Fifteen                                          = 0017,
    };
  };

  namespace BinarySet {
    enum T {
      Five                                             = 0b101,
      Nine                                             = 0b1001,
    };
  };

  namespace Padded {
    enum T {
      Minus                                            = -5,
      Ten                                              = 10,
    };
  };

  namespace Both {
    enum T {
      E0                                               = 0,
    };
    enum C {
      EnumCount = 1
    };
  };

  namespace default_ {
    enum T {
      auto_                                            = 0,
      true_                                            = 1,
      class_                                           = 2,
      int_                                             = 3,
    };
    enum C {
      EnumCount = 4
    };
  };

  namespace WideBits {
    enum T {
      Low                                              = 0,
      Top                                              = 31,
      Beyond                                           = 40,
      HexBit                                           = 5,
    };
  }

  namespace Wide {
    enum T {
      Low                                              = 0x00000001,
      Top                                              = 0x80000000,
      HexBit                                           = 0x00000020,
    };
  }

  namespace BothBits {
    enum T {
      B0                                               = 0,
      B8                                               = 8,
    };
  }

  namespace BothMasks {
    enum T {
      B0                                               = 0x001,
      B8                                               = 0x100,
    };
  }

}

#endif
