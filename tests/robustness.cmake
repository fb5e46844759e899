# Robustness tests: a seeded random event storm and a long soak.
quillmere_add_test(tst_storm tst_storm.cpp)
quillmere_add_test(tst_soak tst_soak.cpp)
