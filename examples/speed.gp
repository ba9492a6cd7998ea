# Running time of the sorting algorithms measured by sortbench.
# Run "zarquel speed.gp" to fill in the data, then "gnuplot speed.gp".
set terminal pngcairo size 800,500
set logscale xy
set xlabel 'n'
set key top left

# IMPORT-DATA sort results.txt

set output 'speed.png'
set ylabel 'time [s]'
# MULTIPLOT(algo) SELECT algo, n AS x, time AS y FROM sort ORDER BY algo, n
plot \
    'speed-data.txt' index 0 title "algo=insertion" with linespoints, \
    'speed-data.txt' index 1 title "algo=merge" with linespoints, \
    'speed-data.txt' index 2 title "algo=quick" with linespoints

set output 'quick-per-element.png'
unset logscale y
set ylabel 'time per element [s]'
# PLOT SELECT n, time / n FROM sort WHERE algo = 'quick' ORDER BY n
plot \
    'speed-data.txt' index 3 with linespoints
