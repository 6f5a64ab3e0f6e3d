
-- Automagically generated -- do not edit

mtd16.lutTag = {
  Open                                               = 0xD010,    -- Request 
  OpenReply                                          = 0xE010,    -- Answer  

  Ping                                               = 0xD011,    -- Request 
  Pong                                               = 0xE012,    -- Answer  
  Items                                              = 0xC001,    -- List    

  Odd                                                = 0xA001,
  Point                                              = 0x8012,    -- Int64   
  Level                                              = 0x1003,    -- Integer 
  ['end']                                            = 0x1004,    -- Integer 
  Sparse                                             = 0x1005,    -- Integer 
  OctalSet                                           = 0x1006,    -- Integer 
  BinarySet                                          = 0x1007,    -- Integer 
  Padded                                             = 0x1008,    -- Integer 
  Wide                                               = 0x7009,    -- BitArray
  Both                                               = 0x700A,    -- BitArray
  EmptyLists                                         = 0x700B,    -- BitArray
  OnlyComments                                       = 0x100C,    -- Integer 
  default                                            = 0x100E,    -- Integer 
  Secret                                             = 0x300D,    -- String  
}

mtd16.lutend = {
  ['nil']                                            = 0,
  ['"it\'s "quoted" ]] -- [[ \\ */ // end"']         = 1,
  ['"line\nbreak"']                                  = 2,
  Three                                              = 3,
}

mtd16.lutSparse = {
  A                                                  = 0x00,
  B                                                  = 0x02,
}

mtd16.lutOctalSet = {
  Eight                                              = 8,
  Fifteen                                            = 15,
}

mtd16.lutBinarySet = {
  Five                                               = 5,
  Nine                                               = 9,
}

mtd16.lutPadded = {
  Minus                                              = -5,
  Ten                                                = 0010,
}

mtd16.lutBoth = {
  E0                                                 = 0,
}

mtd16.lutEmptyLists = {
}

mtd16.lutOnlyComments = {
}

mtd16.lutdefault = {
  auto                                               = 0,
  ['true']                                           = 1,
  class                                              = 2,
  int                                                = 3,
}

mtd16.lutBitWide = {
  Low                                                = 1,
  Top                                                = -2147483648,
  HexBit                                             = 32,
}

mtd16.lutBitBoth = {
  B0                                                 = 1,
  B8                                                 = 256,
}

mtd16.lutBitEmptyLists = {
}

