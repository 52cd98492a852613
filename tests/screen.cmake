# Screen images: the decoder and sample data (unit), the data-file names
# (unit), the loader thread and its handshake (threads).
orvessa_add_test(screen_decoder_test unit
  SOURCES screen_decoder_test.cpp
  LIBS orvessa_screen orvessa_sample_data orvessa_test_folder)
orvessa_add_test(data_file_test unit
  SOURCES data_file_test.cpp
  LIBS orvessa_platform orvessa_test_folder)
orvessa_add_test(screen_loader_test threads
  SOURCES screen_loader_test.cpp
  LIBS orvessa_screen orvessa_sample_data orvessa_test_folder)
