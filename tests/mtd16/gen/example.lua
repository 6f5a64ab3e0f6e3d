
-- Automagically generated -- do not edit

mtd16.lutTag = {
  GetStatus                                          = 0xD001,    -- Request 
  Status                                             = 0xE001,    -- Answer  

  Event                                              = 0xF005,    -- Message 

  Mode                                               = 0x1002,    -- Integer 
  Flags                                              = 0x7003,    -- BitArray
}

mtd16.lutMode = {
  Off                                                = 0,
  On                                                 = 1,
  Auto                                               = 2,
}

mtd16.lutBitFlags = {
  Ready                                              = 1,
  Error                                              = 8,
  Busy                                               = 512,
}

