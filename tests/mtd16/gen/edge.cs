public enum TagID
{
  Open                                             = 0xD010,
  OpenReply                                        = 0xE010,

  Ping                                             = 0xD011,
  Pong                                             = 0xE012,
  Items                                            = 0xC001,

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
  @default                                         = 0x100E,
  Secret                                           = 0x300D,
}

public enum endEnums
{
  nil                                              = 0,
  Three                                            = 3,
}

public enum SparseEnums
{
  A                                                = 0x00,
  B                                                = 0x02,
}

public enum OctalSetEnums
{
  Eight                                            = 8,
  Fifteen                                          = 15,
}

public enum BinarySetEnums
{
  Five                                             = 5,
  Nine                                             = 9,
}

public enum PaddedEnums
{
  Minus                                            = -5,
  Ten                                              = 0010,
}

public enum BothEnums
{
  E0                                               = 0,
}

public enum defaultEnums
{
  auto                                             = 0,
  @true                                            = 1,
  @class                                           = 2,
  @int                                             = 3,
}

public enum WideBits
{
  Low                                              = 0,
  Top                                              = 31,
  Beyond                                           = 40,
  HexBit                                           = 5,
}

public enum WideMasks : uint
{
  Low                                              = 0x00000001,
  Top                                              = 0x80000000,
  HexBit                                           = 0x00000020,
}

public enum BothBits
{
  B0                                               = 0,
  B8                                               = 8,
}

public enum BothMasks
{
  B0                                               = 0x001,
  B8                                               = 0x100,
}
