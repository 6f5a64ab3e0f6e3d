#ifndef MTD16_TAGS_H  /* Automagically generated -- do not edit */
#define MTD16_TAGS_H

#define MTD16DT_Binary           0
#define MTD16DT_Integer          1
#define MTD16DT_Bool             2
#define MTD16DT_String           3
#define MTD16DT_Date             4
#define MTD16DT_Time             5
#define MTD16DT_DateTime         6
#define MTD16DT_BitArray         7
#define MTD16DT_NetworkAddress   9

#define MTD16DT_List             12
#define MTD16DT_Request          13
#define MTD16DT_Answer           14
#define MTD16DT_Message          15

#define MTD16DT_ExtPoint         0x80
#define MTD16DT_ExtRect          0x81
#define MTD16DT_ExtSize          0x82

#define MSG_Open                                      0xD010  /* Request  */
#define MSG_OpenReply                                 0xE010  /* Answer   */

#define MSG_Ping                                      0xD011  /* Request  */
#define MSG_Pong                                      0xE012  /* Answer   */
#define MSG_Items                                     0xC001  /* List     */

#define TAG_Odd                                       0xA001
#define TAG_Point                                     0x8012  /* Int64    */
#define TAG_Level                                     0x1003  /* Integer  */
#define TAG_end                                       0x1004  /* Integer  */
#define TAG_Sparse                                    0x1005  /* Integer  */
#define TAG_OctalSet                                  0x1006  /* Integer  */
#define TAG_BinarySet                                 0x1007  /* Integer  */
#define TAG_Padded                                    0x1008  /* Integer  */
#define TAG_Wide                                      0x7009  /* BitArray */
#define TAG_Both                                      0x700A  /* BitArray */
#define TAG_EmptyLists                                0x700B  /* BitArray */
#define TAG_OnlyComments                              0x100C  /* Integer  */
#define TAG_default                                   0x100E  /* Integer  */
#define TAG_Secret                                    0x300D  /* String   */

#define ENU_end_nil                                   0
#define ENU_end_Three                                 3
#define CNT_end                                        5

#define ENU_Sparse_A                                  0x00
#define ENU_Sparse_B                                  0x02

#define ENU_OctalSet_Eight                            0010
#define ENU_OctalSet_Fifteen                          0017

#define ENU_BinarySet_Five                            5
#define ENU_BinarySet_Nine                            9

#define ENU_Padded_Minus                              -5
#define ENU_Padded_Ten                                10

#define ENU_Both_E0                                   0
#define CNT_Both                                       1



#define ENU_default_auto                              0
#define ENU_default_true                              1
#define ENU_default_class                             2
#define ENU_default_int                               3
#define CNT_default                                    4

#define BIT_Wide_Low                                  0
#define BIT_Wide_Top                                  31
#define BIT_Wide_Beyond                               40
#define BIT_Wide_HexBit                               0x5
#define MSK_Wide_Low                                  0x00000001
#define MSK_Wide_Top                                  0x80000000
#define MSK_Wide_HexBit                               0x00000020

#define BIT_Both_B0                                   0
#define BIT_Both_B8                                   8
#define MSK_Both_B0                                   0x001
#define MSK_Both_B8                                   0x100


#endif
