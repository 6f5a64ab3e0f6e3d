/*
 * Generated C++ enums nested inside App::MTD16, with tag and value names carrying the suffix Id
 * and members indented one step deeper than their enum. Type holds the data type codes, Tag the
 * one tag code 0x1002, and Mode its two values with their count.
 */
namespace App {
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
      /* Has no members because the definitions give no messages; an empty enum is still valid C++. */
      enum T {      };
    }

    namespace Tag {
      enum T {
          ModeId                                         = 0x1002,
      };
    }

    namespace Mode {
      enum T {
          OffId                                          = 0,
          OnId                                           = 1,
      };
      enum C {
        /* Equals the number of Mode values, here OffId and OnId. */
        EnumCount = 2
      };
    };

  }
}
